/*
 * Builds a bid frame at a chosen width, shows it and inspects the search panel inside it: the
 * panel's fixed height, whether its horizontal scroll bar appears, and, for the labels, line edits
 * and widgets whose object names begin with RadioGroup or ToolButton, that each label gets at
 * least its hinted width, that nothing reaches past the viewport when no scrolling is expected,
 * and that no two of them overlap.
 */
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include "ui/main/FrameBid.h"

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    // At the width of the first-start window and wider, the search controls sit
    // side by side without scrolling, labels whole and no two controls overlapping;
    // narrower, the row scrolls and still nothing overlaps.
    void searchPanelFitsWidth_data()
    {
        // Each row pairs a frame width with whether the search row is expected to need its
        // horizontal scroll bar.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("first start") << 796 << false;
        QTest::newRow("wide") << 1276 << false;
        QTest::newRow("narrow") << 600 << true;
    }
    void searchPanelFitsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        // The frame is shown and exposed first, because visibility and widget geometry are only
        // settled once the layout has run.
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.resize(width, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QWidget *panel = frame.findChild<QWidget *>(QStringLiteral("PanelBidSearch"));
        QVERIFY(panel);
        // The panel height stays the same at every width in the table.
        QCOMPARE(panel->height(), 71);
        auto *scroll = panel->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCOMPARE(scroll->horizontalScrollBar()->isVisible(), scrolls);
        QList<QRect> rects;
        // Only visible controls count, so hidden ones at a given width neither add rectangles nor
        // fail the checks.
        for (QWidget *w : scroll->widget()->findChildren<QWidget *>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w)
                                     || w->objectName().startsWith(QLatin1String("RadioGroup"))
                                     || w->objectName().startsWith(QLatin1String("ToolButton"))))
                continue;
            if (auto *l = qobject_cast<QLabel *>(w))
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
            // Without scrolling, each control's bottom-right corner, mapped into the scrolled
            // content, must lie within the viewport's width.
            if (!scrolls)
                QVERIFY2(w->mapTo(scroll->widget(), QPoint(w->width(), w->height())).x() <= scroll->viewport()->width(),
                         qPrintable(w->objectName()));
            // The rectangle is taken in the scrolled content's coordinates so that controls with
            // different parents can be compared.
            const QRect r(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
            // Ignore containment (radios inside their group box).
            if (w->parentWidget() && w->parentWidget()->objectName().startsWith(QLatin1String("RadioGroup")))
                continue;
            for (const QRect &o : rects)
                QVERIFY2(!r.intersects(o), qPrintable(w->objectName()));
            rects.append(r);
        }
        // The loop above has to keep at least twelve top-level controls, so the row cannot pass
        // just by being empty or hidden.
        QVERIFY(rects.size() >= 12);
    }
};
QTEST_MAIN(TestLayout)
#include "tst_framebidlayout.moc"
