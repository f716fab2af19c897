/*
 * Lays out a message header strip from edits and a close button made elsewhere, adding three
 * caption labels of its own. A grid holds them in one row, or in two rows when the widget is
 * narrower than an estimate of what one row needs. resizeEvent makes that choice again on every
 * resize, and arrange rebuilds the grid only when the choice changes.
 */
#pragma once
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

// The strip above the message text: writer, subject and posting time with
// their labels, and the panel's close button. In one row when that leaves
// every edit room for its text; otherwise writer and time above the subject.
class NaviMessageHead : public QWidget
{
public:
    // The edits and the button are taken over by this widget when arrange adds them to its grid.
    NaviMessageHead(QLineEdit *writer, QLineEdit *subject, QLineEdit *date, QToolButton *close)
        : m_writer(writer), m_subject(subject), m_date(date), m_close(close)
    {
        m_writerLabel = caption(QStringLiteral("投稿者："));
        m_subjectLabel = caption(QStringLiteral("件名："));
        m_dateLabel = caption(QStringLiteral("投稿日時："));
        // The date edit is capped at the width of a full sample date and time plus 12 pixels, so
        // column stretch never widens it past its text.
        m_date->setMaximumWidth(dateWidth());
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(2);
        m_grid->setVerticalSpacing(1);
        // Starts in one row; the first resize chooses again with the real width.
        arrange(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width() < oneRowWidth());
    }

private:
    static QLabel *caption(const QString &text)
    {
        auto *l = new QLabel(text);
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        return l;
    }
    int dateWidth() const
    {
        return m_date->fontMetrics().horizontalAdvance(QStringLiteral("0000年00月00日 00時00分")) + 12;
    }
    int oneRowWidth() const
    {
        // The estimate adds the three label widths, the close button, fixed allowances of 120 and
        // 140 pixels, the date width and six gaps. With 2-pixel spacing the gaps add 12.
        return m_writerLabel->sizeHint().width() + m_subjectLabel->sizeHint().width()
            + m_dateLabel->sizeHint().width() + m_close->sizeHint().width() + 120 + 140 + dateWidth()
            + 6 * m_grid->horizontalSpacing();
    }
    void arrange(bool twoRows)
    {
        // An unchanged choice returns early so widgets are not re-added on every resize. The first
        // call always runs because m_arranged starts false.
        if (m_arranged && twoRows == m_twoRows)
            return;
        m_arranged = true;
        m_twoRows = twoRows;
        for (QWidget *w : {static_cast<QWidget *>(m_writerLabel), static_cast<QWidget *>(m_writer),
                           static_cast<QWidget *>(m_subjectLabel), static_cast<QWidget *>(m_subject),
                           static_cast<QWidget *>(m_dateLabel), static_cast<QWidget *>(m_date),
                           static_cast<QWidget *>(m_close)})
            m_grid->removeWidget(w);
        // Stretches from the previous arrangement are reset across all seven columns that the
        // one-row layout uses.
        for (int c = 0; c < 7; ++c)
            m_grid->setColumnStretch(c, 0);
        if (twoRows) {
            m_grid->addWidget(m_writerLabel, 0, 0);
            m_grid->addWidget(m_writer, 0, 1);
            m_grid->addWidget(m_dateLabel, 0, 2);
            m_grid->addWidget(m_date, 0, 3);
            m_grid->addWidget(m_close, 0, 4);
            m_grid->addWidget(m_subjectLabel, 1, 0);
            // The subject spans columns 1 to 4, under the writer edit, the date and the close
            // button.
            m_grid->addWidget(m_subject, 1, 1, 1, 4);
            // The time edit fills up to its full width first.
            m_grid->setColumnStretch(1, 1);
            m_grid->setColumnStretch(3, 3);
        } else {
            m_grid->addWidget(m_writerLabel, 0, 0);
            m_grid->addWidget(m_writer, 0, 1);
            m_grid->addWidget(m_subjectLabel, 0, 2);
            m_grid->addWidget(m_subject, 0, 3);
            m_grid->addWidget(m_dateLabel, 0, 4);
            m_grid->addWidget(m_date, 0, 5);
            m_grid->addWidget(m_close, 0, 6);
            // In one row the spare width is shared 2:3:2 by the writer, subject and date edits,
            // with the date still held to its maximum width.
            m_grid->setColumnStretch(1, 2);
            m_grid->setColumnStretch(3, 3);
            m_grid->setColumnStretch(5, 2);
        }
    }

    QLineEdit *m_writer;
    QLineEdit *m_subject;
    QLineEdit *m_date;
    QToolButton *m_close;
    QLabel *m_writerLabel = nullptr;
    QLabel *m_subjectLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_arranged = false;
    bool m_twoRows = false;
};
