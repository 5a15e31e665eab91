/*
 * Tests the pop-up widgets (balloons, sticky notes, menus and pictures) inside one shared Qt
 * application, and also the file dialogs' filters and start folders. Geometry is checked through
 * the computed placements and masks, and looks are checked through grabbed pixels. Execute runs a
 * local event loop, so each test queues its keys and mouse events with single-shot timers before
 * calling it. The timers fire only once that loop is spinning. Keys go to the fixture's main
 * window. The dialog tests find the active modal dialog from a timer, then read it and answer it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include "app/dialogs.h"
#include "app/popups/balloon.h"
#include "app/popups/popup_image.h"
#include "app/popups/popup_menu.h"
#include "app/popups/sticky_note.h"
#include "common/qt_app.h"

using namespace ludora;

namespace {

class PopUps : public ::testing::Test {
 protected:
  // The Qt application has to exist before any widget is built. Making sure of it once per suite
  // covers every test of the fixture.
  static void SetUpTestSuite() { test::EnsureQtApp(); }
  // Gives the main window a fixed geometry, so points mapped through it with mapToGlobal land at
  // the same place in every test.
  void SetUp() override { main_.setGeometry(100, 100, 300, 200); }
  // Sends a key to the main window while the pop-up waits (as the keyboard would: the pop-up
  // never has the focus).
  void KeyLater(Qt::Key key, int ms = 0, const QString& text = {}) {
    // The timer is parented to main_. Even with ms 0 it fires only after the event loop runs,
    // which is after Execute has started waiting. Different delays order several keys: 0, 5 and 10
    // give Down, Down, Return.
    QTimer::singleShot(ms, &main_, [this, key, text] {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
      // sendEvent delivers at once and only to main_. The test relies on the waiting pop-up seeing
      // what reaches that window.
      QApplication::sendEvent(&main_, &press);
    });
  }
  QWidget main_;
};

// Reads one pixel of a fresh grab. The top byte holds alpha, so callers mask with 0xFFFFFF to
// compare only the colour.
QRgb Pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixel(x, y); }

}  // namespace

TEST_F(PopUps, BalloonAboveThePointOrBelowItAtTheTopOfTheScreen) {
  TLudoraBalloon b(&main_, "Bonjour", QApplication::font());
  const QRect screen(0, 0, 800, 600);
  QSize text = b.TextSize();
  // The expected size is the text's size plus 6 across, at least 25 wide, and the text's height
  // plus 10 plus 12. For example, a 40 x 15 text gives 46 x 37.
  int w = std::max(25, text.width() + 6), h = text.height() + 10 + 12;

  // At the screen's middle there is room above the spot. The balloon's bottom edge rests on y 300
  // (top = 300 - h) and it is centred on x 400.
  BalloonPlacement above = b.Place(QPoint(400, 300), screen);
  EXPECT_EQ(above.stem, spBottom);
  EXPECT_EQ(above.window, QRect(400 - w / 2, 300 - h, w, h));
  EXPECT_EQ(above.window.left() + above.stemX, 400);  // the stem points at the spot

  // At y 5 there is no room for h pixels above, so the balloon flips below the spot with its top
  // edge at y 5.
  BalloonPlacement below = b.Place(QPoint(400, 5), screen);
  EXPECT_EQ(below.stem, spTop);
  EXPECT_EQ(below.window.top(), 5);

  // A text wider than the screen wraps within it.
  TLudoraBalloon wide(&main_, QString(2000, QLatin1Char('x')), QApplication::font());
  // A 2000-character line cannot fit in 800 pixels. Its window is capped by the screen's width yet
  // kept wider than 700, and the wrapping makes it taller than three lines.
  BalloonPlacement wrapped = wide.Place(QPoint(400, 300), screen);
  EXPECT_LE(wrapped.window.width(), 800);
  EXPECT_GT(wrapped.window.width(), 700);
  EXPECT_GT(wrapped.window.height(), 3 * QFontMetrics(QApplication::font()).height());

  // At the screen's corners the balloon stays on it; the stem still leans towards the spot.
  BalloonPlacement corner = b.Place(QPoint(799, 599), screen);
  // Near the bottom-right corner the window is pushed back onto the screen. Because it shifts
  // left, stemX passes the middle w/2 so the stem still reaches x 799.
  EXPECT_TRUE(screen.contains(corner.window));
  EXPECT_GT(corner.stemX, w / 2);
}

TEST_F(PopUps, BalloonPixelsShapeAndStem) {
  TLudoraBalloon b(&main_, "Bonjour", QApplication::font());
  b.PointAt(QPoint(400, 300));
  ASSERT_EQ(b.StemPos(), spBottom);
  // tip is the spot's x inside the balloon, measured from its window's left edge b.x().
  const int w = b.width(), h = b.height(), tip = 400 - b.x();
  QRegion shape = b.mask();
  EXPECT_TRUE(shape.contains(QPoint(tip, h - 5)));     // the stem reaches down to the spot
  EXPECT_FALSE(shape.contains(QPoint(1, h - 2)));      // beside the stem: what lies beneath
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));          // the rounded corner
  EXPECT_TRUE(shape.contains(QPoint(w / 2, 3)));
  QImage img = b.grab().toImage();
  EXPECT_EQ(img.pixel(w / 2, 3) & 0xFFFFFF, 0xFFFFFFu);  // white inside
  EXPECT_LT(qGray(img.pixel(w / 2, 0)), 100);                         // the outline on top
  // Counts dark pixels only in the body. It leaves out 3 pixels at each side, 5 at the top and 17
  // at the bottom, so the outline and the lower part are not taken for text.
  int dark = 0;  // the text
  for (int x = 3; x < w - 3; ++x)
    for (int y = 5; y < h - 17; ++y) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 10);
}

TEST_F(PopUps, StickyNoteShadowAndWrapping) {
  TLudoraStickyNote n(&main_, "Note", QApplication::font());
  n.PlaceAt(QPoint(50, 60));
  EXPECT_FALSE(n.wraps());
  const int w = n.width(), h = n.height();
  EXPECT_EQ(n.pos(), QPoint(50, 60));
  QImage img = n.grab().toImage();
  // The note's face uses the tooltip palette's base colour, so it follows the system's tooltip
  // look.
  EXPECT_EQ(img.pixel(2, 2), n.BackgroundColor.rgb());                  // the note's face
  EXPECT_EQ(img.pixel(2, 2), QToolTip::palette().color(QPalette::ToolTipBase).rgb());
  // The bottom-right corner is the dark shadow. The top-right and bottom-left corners are outside
  // the mask, so the shadow is offset down and to the right.
  EXPECT_EQ(img.pixel(w - 2, h - 2) & 0xFFFFFF, 0x404040u);             // its shadow
  EXPECT_FALSE(n.mask().contains(QPoint(w - 2, 1)));                    // beside the shadow
  EXPECT_FALSE(n.mask().contains(QPoint(1, h - 2)));

  // A text wider than the screen: as wide as the screen allows, wrapped, taller.
  QString words;
  for (int i = 0; i < 60; ++i) words += "mot" + QString::number(i) + " ";
  TLudoraStickyNote wide(&main_, words, QApplication::font());
  // Asks for the size within an 800-pixel-wide area. The width expected is 800 - 5 - 10 + 5 = 790,
  // and with that width the 60 words need more than two lines.
  QSize size = wide.NoteSize(800);
  EXPECT_TRUE(wide.wraps());
  EXPECT_EQ(size.width(), 800 - 5 - 10 + 5);
  EXPECT_GT(size.height(), QFontMetrics(QApplication::font()).height() * 2 + 16);
  // Placed near the bottom-right corner, the note must be moved so that its whole geometry stays
  // inside the work area at that point. On failure the assertion prints that area's size.
  wide.PlaceAt(QPoint(700, 590));  // kept on the screen
  const QRect screen = WorkAreaAt(QPoint(700, 590));
  EXPECT_TRUE(screen.contains(wide.geometry())) << screen.width() << "x" << screen.height();
}

TEST_F(PopUps, MenuRowsScrollBarAndKeys) {
  QStringList twenty;
  for (int i = 1; i <= 20; ++i) twenty << QString("Item %1").arg(i);
  // The arguments after the items are width, visible rows and work area size, and 0 means no
  // limit. Five visible rows out of 20 need a scroll bar, and the height is 5 rows plus a 2-pixel
  // border.
  TPopUpMenu limited(&main_, twenty, 0, 5, QSize(800, 600));
  EXPECT_TRUE(limited.hasScrollBar());
  EXPECT_EQ(limited.visibleRows(), 5);
  EXPECT_EQ(limited.height(), 5 * limited.itemHeight() + 2);
  // Sizes beyond the work area stay within it.
  TPopUpMenu huge(&main_, twenty, 100000, 0, QSize(800, 100));
  EXPECT_EQ(huge.size(), QSize(800, 100));
  EXPECT_TRUE(huge.hasScrollBar());

  // '&' marks a mnemonic letter and "-" a separator. Items count from 1 with the separator
  // included, so Fermer is item 3.
  TPopUpMenu all(&main_, {"&Ouvrir", "-", "&Fermer", "Quitter"}, 0, 0, QSize(800, 600));
  EXPECT_FALSE(all.hasScrollBar());
  // Down twice skips the separator; Enter chooses the third item.
  all.move(200, 200);
  KeyLater(Qt::Key_Down);
  KeyLater(Qt::Key_Down, 5);
  KeyLater(Qt::Key_Return, 10);
  // Execute returns only when the queued Return ends its loop.
  EXPECT_EQ(all.Execute(), kPopUpChosen);
  EXPECT_EQ(all.chosen(), 3);

  TPopUpMenu letters(&main_, {"&Ouvrir", "-", "&Fermer"}, 0, 0, QSize(800, 600));
  // The key carries the text "f", which the menu matches against the letter after '&' in
  // "&Fermer".
  KeyLater(Qt::Key_F, 0, "f");  // the mnemonic letter
  EXPECT_EQ(letters.Execute(), kPopUpChosen);
  EXPECT_EQ(letters.chosen(), 3);

  TPopUpMenu escape(&main_, {"A", "B"}, 0, 0, QSize(800, 600));
  KeyLater(Qt::Key_Escape);
  EXPECT_EQ(escape.Execute(), kPopUpCancelled);
  // A cancelled menu reports 0 as its chosen item, which is outside the numbering from 1.
  EXPECT_EQ(escape.chosen(), 0);
}

TEST_F(PopUps, MenuChoosesTheItemClickedAndHighlightsUnderThePointer) {
  TPopUpMenu m(&main_, {"Un", "Deux", "Trois"}, 120, 0, QSize(800, 600));
  EXPECT_EQ(m.width(), 120);
  m.move(300, 300);
  // The timer's target is the menu itself. It fires after Execute has shown the menu and started
  // its loop, so the move and the press reach a visible menu.
  QTimer::singleShot(0, &m, [&m] {
    // The middle of the second row is 1 pixel of top border, plus one row, plus half a row.
    QPoint second(20, 1 + m.itemHeight() + m.itemHeight() / 2);
    QMouseEvent move(QEvent::MouseMove, second, m.mapToGlobal(second), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&m, &move);
    // highlighted() counts from 0 (1 is the second row), while chosen() counts from 1, which gives
    // 2 below.
    EXPECT_EQ(m.highlighted(), 1);
    QImage img = m.grab().toImage();
    EXPECT_EQ(img.pixel(5, second.y()), m.palette().color(QPalette::Highlight).rgb());
    QMouseEvent press(QEvent::MouseButtonPress, second, m.mapToGlobal(second), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&m, &press);
  });
  EXPECT_EQ(m.Execute(), kPopUpChosen);
  EXPECT_EQ(m.chosen(), 2);
}

TEST_F(PopUps, DismissedByOutsideClickTimeOrMouseMove) {
  TLudoraStickyNote click(&main_, "Note", QApplication::font());
  click.PlaceAt(QPoint(10, 10));
  // The press goes to the main window at a point away from the note, which counts as a click
  // outside it.
  QTimer::singleShot(0, &main_, [this] {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(105, 105), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&main_, &press);
  });
  EXPECT_EQ(click.Execute(), kPopUpCancelled);
  EXPECT_FALSE(click.isVisible());

  TLudoraBalloon timed(&main_, "Vite", QApplication::font());
  timed.PointAt(QPoint(300, 300));
  // The display time is in milliseconds. The check below accepts 140 to allow for the coarseness
  // of timers.
  timed.SetDisplayTime(150);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(timed.Execute(), kPopUpCancelled);
  EXPECT_GE(clock.elapsed(), 140);

  TLudoraBalloon moved(&main_, "Souris", QApplication::font());
  moved.PointAt(QPoint(300, 300));
  // With closing on mouse movement enabled, a move seen through the main window ends the balloon
  // as a cancellation.
  moved.SetCloseOnMouseMove(true);
  QTimer::singleShot(0, &main_, [this] {
    for (QPoint at : {QPoint(10, 10), QPoint(11, 10), QPoint(30, 10)}) {  // a small move, then out
      QMouseEvent move(QEvent::MouseMove, at, main_.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&main_, &move);
    }
  });
  EXPECT_EQ(moved.Execute(), kPopUpCancelled);

  // A click on the pop-up itself, or a key other than Escape, is a choice.
  TLudoraBalloon clicked(&main_, "Clic", QApplication::font());
  clicked.PointAt(QPoint(300, 300));
  // Space, sent with its text, is not Escape, so it ends the balloon as a choice.
  KeyLater(Qt::Key_Space, 0, " ");
  EXPECT_EQ(clicked.Execute(), kPopUpChosen);
}

TEST_F(PopUps, DisplayTimeMinusOneReturnsAtOnceAndGoesAtTheNextClick) {
  auto* n = new TLudoraStickyNote(&main_, "Reste", QApplication::font());
  n->PlaceAt(QPoint(10, 10));
  // -1 makes Execute return kPopUpOpen at once and leaves the note shown. The next key or click
  // hides it.
  n->SetDisplayTime(-1);
  // QPointer turns null when the note is deleted. That shows the note deletes itself after the
  // key, since the test never deletes it.
  QPointer<TLudoraStickyNote> alive(n);
  EXPECT_EQ(n->Execute(), kPopUpOpen);
  EXPECT_TRUE(n->isVisible());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&main_, &key);
  EXPECT_FALSE(n->isVisible());
  // Deletion by deleteLater waits for DeferredDelete events. Flushing them here runs the deletion
  // before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST_F(PopUps, PictureWithTransparentColour) {
  // A green picture with a red block at x 5 to 14 and y 2 to 7.
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(qRgb(0, 255, 0));
  for (int x = 5; x < 15; ++x)
    for (int y = 2; y < 8; ++y) picture.setPixel(x, y, qRgb(200, 0, 0));
  TPopUpImage plain(&main_, picture, false);
  EXPECT_EQ(plain.size(), QSize(20, 10));
  // An empty mask means no shape is set, so the whole rectangle shows.
  EXPECT_TRUE(plain.mask().isEmpty());
  // 0xC80000 is qRgb(200, 0, 0), the red block's colour, compared without alpha.
  EXPECT_EQ(Pixel(plain, 10, 5) & 0xFFFFFF, 0xC80000u);
  // With the transparent colour on, the green background falls outside the mask while the red
  // block stays inside it.
  TPopUpImage keyed(&main_, picture, true);
  EXPECT_FALSE(keyed.mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(keyed.mask().contains(QPoint(10, 5)));
}

TEST(FileDialogFilters, PairsBecomeFiltersMatchedInEitherCase) {
  // Each pair is description|patterns, with the patterns split on ';'. After each pattern come its
  // lower-case and upper-case forms when they differ, so "*.Png" gives "*.Png *.png *.PNG". "*.*"
  // becomes "*". A pair with no patterns, or a lone description, gives no filter.
  struct Case {
    const char* filter;
    QStringList want;
  } cases[] = {
      {"Textes|*.txt;*.doc|Tout|*.*", {"Textes (*.txt *.TXT *.doc *.DOC)", "Tout (*)"}},
      {"Images (*.png)|*.Png", {"Images (*.png) (*.Png *.png *.PNG)"}},
      {"", {}},
      {"Seul", {}},            // a description without patterns
      {"Vide||Tout|*", {"Tout (*)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FileDialogFilters(c.filter), c.want) << c.filter;
}

// The real dialogs (no answers list): where they start, and what the variable receives.
TEST(FileDialogs, StartFolderFileNameAndTrailingDots) {
  test::EnsureQtApp();
  ::unsetenv("LUDORA_DIALOG_ANSWERS");
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("sous"));
  const std::string folder = dir.path().toStdString() + "/sous";
  QString shownFolder, shownName;
  // Schedules a timer that reads the open dialog's folder and file-name field. It rejects the
  // dialog when typed is empty, and otherwise types the text and accepts.
  auto answer = [&](const QString& typed) {
    QTimer::singleShot(0, [&, typed] {
      // activeModalWidget is set only once the dialog runs its own loop. A failed ASSERT here
      // returns from the lambda only and does not close the dialog.
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      shownFolder = d->directory().absolutePath();
      // "fileNameEdit" is the object name of the line edit in Qt's own, non-native file dialog.
      auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      shownName = edit->text();
      if (typed.isEmpty()) return d->reject();
      edit->setText(typed);
      static_cast<QDialog*>(d)->accept();
    });
  };
  // An existing folder as the default: the dialog starts there with no name.
  answer("note.txt..");
  auto saved = ShowFileSaveBox("Enregistrer", "Tout|*.*", folder, nullptr);
  EXPECT_EQ(shownFolder.toStdString(), folder);
  EXPECT_EQ(shownName, "");
  // "note.txt.." is saved as "note.txt", and the path is joined to the starting folder.
  EXPECT_EQ(saved.value_or("?"), folder + "/note.txt");  // the trailing dots go
  // A file as the default: its folder and its name.
  answer("");
  // A rejected dialog gives an empty optional, even with an empty title and filter.
  EXPECT_FALSE(ShowFileSaveBox("", "", folder + "/rapport.doc", nullptr).has_value());
  EXPECT_EQ(shownFolder.toStdString(), folder);
  EXPECT_EQ(shownName, "rapport.doc");
  // A folder box starts at the variable's folder without its trailing separator.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    shownFolder = d->directory().absolutePath();
    static_cast<QDialog*>(d)->accept();
  });
  // The trailing '/' is dropped: the dialog starts at the folder itself and returns it without the
  // separator.
  auto chosen = ShowFolderBox("Dossier", folder + "/", nullptr);
  EXPECT_EQ(shownFolder.toStdString(), folder);
  EXPECT_EQ(chosen.value_or("?"), folder);
}
