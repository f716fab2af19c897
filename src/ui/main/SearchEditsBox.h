#pragma once
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

// The three search edits with their labels: stacked in three rows, or in two
// rows (seller and title, then auction ID) when the row has less height.
class SearchEditsBox : public QWidget
{
public:
    SearchEditsBox()
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(2);
        m_grid->setVerticalSpacing(0);
    }

    QLineEdit *addEdit(const QString &label, const QString &name)
    {
        auto *e = new QLineEdit;
        e->setObjectName(name);
        e->setMinimumWidth(kMinimumEdit);
        auto *caption = new QLabel(label);
        caption->setBuddy(e);
        caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_labels.append(caption);
        m_edits.append(e);
        return e;
    }

    // Seller, auction ID, title in three rows; else seller and title side by
    // side above the auction ID.
    void setStacked(bool stacked)
    {
        if (m_arranged && stacked == m_stacked)
            return;
        m_arranged = true;
        m_stacked = stacked;
        for (int i = 0; i < m_edits.size(); ++i) {
            m_grid->removeWidget(m_labels.at(i));
            m_grid->removeWidget(m_edits.at(i));
        }
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, 0);
        static const int stackedCells[3][2] = {{0, 0}, {1, 0}, {2, 0}};
        static const int pairedCells[3][2] = {{0, 0}, {1, 0}, {0, 2}};
        const auto &cells = stacked ? stackedCells : pairedCells;
        for (int i = 0; i < m_edits.size() && i < 3; ++i) {
            m_grid->addWidget(m_labels.at(i), cells[i][0], cells[i][1]);
            m_grid->addWidget(m_edits.at(i), cells[i][0], cells[i][1] + 1);
        }
        m_grid->setColumnStretch(1, 1);
        if (!stacked)
            m_grid->setColumnStretch(3, 1);
        setMaximumWidth(stacked ? 300 : 600);
    }

    int stackedMinimumWidth() const
    {
        int label = 0;
        for (QLabel *l : m_labels)
            label = std::max(label, l->sizeHint().width());
        return label + m_grid->horizontalSpacing() + kMinimumEdit;
    }

private:
    static constexpr int kMinimumEdit = 56;
    QGridLayout *m_grid = nullptr;
    QList<QLabel *> m_labels;
    QList<QLineEdit *> m_edits;
    bool m_arranged = false;
    bool m_stacked = true;
};
