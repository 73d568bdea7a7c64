// The list-view control as a Qt table: columns, cells, styles, the owner's
// colours per row, and rows that reach Qt no faster than the control tells.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <cstdlib>

#include "platform/ui/list_view.h"
#include "qt_forms_support.h"

namespace {

using gui::testing::QtFixture;

class ListViewRendering : public QtFixture {
 protected:
  // Builds a 420×300 form with a list view filling it and two columns, one centred and 100 wide,
  // one left-aligned and 200 wide, and shows the form so the table can be painted.
  ListViewRendering() {
    form = vcl::Create<vcl::TForm>(&ui.App(), "Form_List");
    form->ClientWidth = 420;
    form->ClientHeight = 300;
    list = new plat::ListView(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 420, 300);
    list->InsertColumn(0, "Prozess", plat::LVCFMT_CENTER, 100, 0);
    list->InsertColumn(1, "Ausgabe", plat::LVCFMT_LEFT, 200, 1);
    form->Show();
  }
  // The Qt table behind the control, or null if there is none, which the tests assert against.
  QTableView* Table() { return WidgetOf<QTableView>(list); }
  void AddRow(const std::string& a, const std::string& b) {
    // Appends by inserting at the current count, then fills column 1 of the row that InsertItem
    // returns.
    const int row = list->InsertItem(list->GetItemCount(), a);
    list->SetItemText(row, 1, b);
  }
  // Whether some pixel of the rectangle is like the colour (text is
  // smoothed: its pixels come near the colour).
  static bool Shows(const QImage& image, const QRect& r, const QColor& colour, int tolerance = 0) {
    // Scans every pixel of r, edges included; tolerance applies to each channel separately, so
    // with 60 a pixel of (200, 40, 30) counts as red.
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (std::abs(p.red() - colour.red()) <= tolerance && std::abs(p.green() - colour.green()) <= tolerance &&
            std::abs(p.blue() - colour.blue()) <= tolerance)
          return true;
      }
    }
    return false;
  }

  vcl::TForm* form;
  plat::ListView* list;
};

TEST_F(ListViewRendering, ColumnsCellsAndStylesReachTheTable) {
  AddRow("proc", "text");
  list->SetExtendedStyle(plat::LVS_EX_GRIDLINES | plat::LVS_EX_HEADERDRAGDROP);
  QTableView* t = Table();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->model()->columnCount(), 2);
  EXPECT_EQ(t->model()->headerData(0, Qt::Horizontal).toString(), "Prozess");
  EXPECT_EQ(t->model()->headerData(1, Qt::Horizontal).toString(), "Ausgabe");
  EXPECT_EQ(t->columnWidth(0), 100);
  EXPECT_EQ(t->columnWidth(1), 200);
  EXPECT_EQ(t->model()->data(t->model()->index(0, 0), Qt::TextAlignmentRole).toInt(),
            static_cast<int>(Qt::AlignHCenter | Qt::AlignVCenter));
  EXPECT_EQ(t->model()->data(t->model()->index(0, 1)).toString(), "text");
  EXPECT_TRUE(t->showGrid());
  EXPECT_TRUE(t->horizontalHeader()->sectionsMovable());
  EXPECT_TRUE(t->horizontalHeader()->isVisibleTo(t));

  // All rows go, and the columns with them.
  list->DeleteAllItems();
  list->DeleteColumn(0);
  // Deletions reach the table only once the repaint interval has passed on the test clock.
  plat::testing::Advance(plat::ListView::kRepaintIntervalMs);
  EXPECT_EQ(t->model()->rowCount(), 0);
  EXPECT_EQ(t->model()->columnCount(), 1);
  EXPECT_EQ(t->model()->headerData(0, Qt::Horizontal).toString(), "Ausgabe");
}

TEST_F(ListViewRendering, EachRowIsPaintedInTheColoursItsOwnerGives) {
  AddRow("red", "WWWW");
  AddRow("blue", "WWWW");
  const QColor red(255, 0, 0), blue(0, 0, 255), yellow(255, 255, 0), cyan(0, 255, 255);
  // Asks for per-item drawing at prepaint, then gives row 0 red text on yellow and every other row
  // blue on aqua.
  list->OnCustomDraw = [](plat::ListCustomDraw& cd) -> std::intptr_t {
    if (cd.stage == plat::CDDS_PREPAINT) return plat::CDRF_NOTIFYITEMDRAW;
    cd.textColor = cd.item == 0 ? plat::clRed : plat::clBlue;
    cd.textBkColor = cd.item == 0 ? plat::clYellow : plat::clAqua;
    return plat::CDRF_DODEFAULT;
  };
  QTableView* t = Table();
  ASSERT_TRUE(t);
  const QImage image = t->viewport()->grab().toImage();
  const QRect first = t->visualRect(t->model()->index(0, 1));
  const QRect second = t->visualRect(t->model()->index(1, 1));
  // Backgrounds must match exactly; text only within 60 per channel, because of smoothing.
  EXPECT_TRUE(Shows(image, first, yellow));
  EXPECT_TRUE(Shows(image, first, red, 60));
  EXPECT_FALSE(Shows(image, first, cyan));
  EXPECT_TRUE(Shows(image, second, cyan));
  EXPECT_TRUE(Shows(image, second, blue, 60));
  EXPECT_FALSE(Shows(image, second, yellow));
  // Outside a paint the table does not ask the owner.
  EXPECT_FALSE(t->model()->data(t->model()->index(0, 0), Qt::ForegroundRole).isValid());
}

TEST_F(ListViewRendering, RowsReachTheTableOnlyAsOftenAsTheControlTells) {
  QTableView* t = Table();
  ASSERT_TRUE(t);
  plat::testing::Advance(100);
  for (int i = 0; i < 1000; ++i) {
    AddRow(std::to_string(i), "x");
    list->EnsureVisible(i, true);
    list->Update();
  }
  // No time passes during the loop, so only the first update reaches the table and the other 999
  // rows wait.
  EXPECT_EQ(t->model()->rowCount(), 1) << "only the first row was told at once";
  // Once the interval has passed, all pending rows arrive together and the last row is scrolled
  // into view.
  plat::testing::Advance(plat::ListView::kRepaintIntervalMs);
  ASSERT_EQ(t->model()->rowCount(), 1000);
  EXPECT_EQ(t->model()->data(t->model()->index(999, 0)).toString(), "999");
  EXPECT_EQ(t->model()->data(t->model()->index(500, 0)).toString(), "500");
  EXPECT_TRUE(t->viewport()->rect().intersects(t->visualRect(t->model()->index(999, 0))))
      << "the last row was scrolled into view";
}

// The viewer asks for its list to be painted at every trace it takes: the
// table is painted at once no more often than every few milliseconds, or a
// burst of traces would be spent painting.
TEST_F(ListViewRendering, AnUpdateAtEveryRowPaintsTheTableNoMoreOftenThanItsInterval) {
  QTableView* t = Table();
  ASSERT_TRUE(t);
  // Until the window is exposed, nothing is painted and the count would say nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(t->window()->windowHandle()));
  // Counts paint events on both the table and its viewport and passes every event on.
  struct CountPaints : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  t->viewport()->installEventFilter(&counter);
  t->installEventFilter(&counter);
  QElapsedTimer elapsed;
  elapsed.start();
  constexpr int kRows = 1000;
  for (int i = 0; i < kRows; ++i) {
    AddRow(std::to_string(i), "x");
    list->Update();
  }
  const qint64 took = elapsed.elapsed();
  t->viewport()->removeEventFilter(&counter);
  t->removeEventFilter(&counter);
  EXPECT_GE(counter.paints, 1) << "the first update was painted at once";
  // Measured in real time: at most one paint per 16 ms of the loop, plus two; a loop taking 100 ms
  // allows 100/16 + 2 = 8 paints.
  EXPECT_LE(counter.paints, took / 16 + 2) << kRows << " updates in " << took << " ms";
}

}  // namespace
