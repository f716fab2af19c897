#pragma once
// A status bar panel: its width is what it asks for, but it gives way when the
// window is narrower than all panels together (the login panel always shows
// its whole text).
#include <QLabel>

class StatusPanel : public QLabel
{
public:
    StatusPanel(int width, bool keepText, QWidget *parent) : QLabel(parent), m_width(width), m_keepText(keepText) {}
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return {m_keepText ? std::max(m_width, text.width()) : m_width, text.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize text = QLabel::minimumSizeHint();
        return {m_keepText ? text.width() : 0, text.height()};
    }

private:
    int m_width;
    bool m_keepText;
};
