// Lines, polygons, pictures, drag and drop, timers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "common/test_util.h"
#include "object_fixture.h"
#include "objects/kinds/timer.h"
#include "objects/kinds/line.h"
#include "objects/kinds/picture.h"
#include "objects/kinds/polygon.h"
#include "objects/kinds/rect.h"

namespace ludora {
namespace {

using test::Mouse;
using test::PageFixture;
using test::Px;

TEST(Line, WindowPlacementAndArrowHeads) {
  PageFixture f(
      "OBJECTTYPE=7\nNAME=H\nX1=10\nY1=10\nX2=100\nY2=10\nLINEWIDTH=1\n"
      "OBJECTTYPE=7\nNAME=A\nX1=20\nY1=60\nX2=120\nY2=60\nLINEWIDTH=2\nLINECOLOR=255\nENDCAPS=512\n",
      150, 100, 0xFFFFFF);
  EXPECT_EQ(f.Obj("H")->geometry(), QRect(10, 10, 90, 2));
  auto* a = f.Obj<TLudoraLine>("A");
  EXPECT_EQ(a->EndCap(), lc_Arrow);
  EXPECT_EQ(a->StartCap(), lc_None);
  // Head size 4 x (2 + 1) = 12: it reaches 6 pixels above and below the line.
  const ArrowHead h = MakeArrowHead(QPointF(120, 60), QPointF(20, 60), 2);
  EXPECT_NEAR(h.left.x(), 108, 1e-9);
  EXPECT_NEAR(std::abs(h.left.y() - 60), 6, 1e-9);
  EXPECT_NEAR(h.baseMiddle.x(), 108, 1e-9);
  EXPECT_TRUE(a->geometry().contains(QRect(19, 54, 101, 12)));
  const QImage img = f.Render();
  EXPECT_EQ(Px(img, 50, 60), 0xFF0000u);   // the line
  EXPECT_EQ(Px(img, 112, 58), 0xFF0000u);  // inside the head, off the line
  EXPECT_EQ(Px(img, 112, 50), 0xFFFFFFu);  // beside the head
  EXPECT_EQ(Px(img, 30, 10), 0u);          // the one-pixel line on its row
  EXPECT_EQ(Px(img, 30, 11), 0xFFFFFFu);
}

TEST(Line, FlipIntoARectangleKeepsEachEndOnItsSide) {
  // Each line is laid into the end-point rectangle (0, 0) - (100, 40).
  struct Case {
    QPoint p1, p2, want1, want2;
  } cases[] = {
      {{10, 10}, {50, 30}, {0, 0}, {100, 40}},   // down to the right
      {{10, 30}, {50, 10}, {0, 40}, {100, 0}},   // up to the right
      {{50, 10}, {10, 30}, {100, 0}, {0, 40}},   // down to the left
      {{50, 30}, {10, 10}, {100, 40}, {0, 0}},   // up to the left
      {{10, 10}, {50, 10}, {0, 0}, {100, 40}},   // level: the first end counts as left and up
  };
  PageFixture f("OBJECTTYPE=7\nNAME=L\nX1=0\nY1=0\nX2=1\nY2=1\nLINEWIDTH=1\n", 150, 100);
  auto* l = f.Obj<TLudoraLine>("L");
  for (const Case& c : cases) {
    l->SetPoints(c.p1, c.p2);
    l->FlipToRect(0, 0, 100, 40);
    EXPECT_EQ(l->P1(), c.want1) << c.p1.x() << "," << c.p1.y();
    EXPECT_EQ(l->P2(), c.want2) << c.p1.x() << "," << c.p1.y();
  }
  // The window follows the new end points.
  EXPECT_EQ(l->geometry(), QRect(-1, -1, 102, 42));
  // A negative size flattens the line instead of turning it over.
  l->FlipToRect(5, 5, -30, 10);
  EXPECT_EQ(l->P1(), QPoint(5, 5));
  EXPECT_EQ(l->P2(), QPoint(5, 15));
}

// A window hosted by a rectangle: records what the rectangle tells it; paints itself blue into
// copies when it answers the paint code, and green on its own.
class HostedWindow : public QWidget {
 public:
  explicit HostedWindow(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  std::vector<int> codes;
  int tabStopAnswer = 0;
  bool paintsCopies = false;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != HostNotifyEvent::EventType()) return QWidget::event(e);
    auto* n = static_cast<HostNotifyEvent*>(e);
    codes.push_back(n->code);
    if (n->code == kHostTabStop) n->answer = tabStopAnswer;
    if (n->code == kHostPaint && paintsCopies && n->painter) {
      n->painter->fillRect(geometry(), Qt::blue);
      n->answer = 1;
    }
    return true;
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::green); }
};

TEST(Rect, HostsWindowsThroughTheirNotifications) {
  PageFixture f("OBJECTTYPE=5\nNAME=R\nX=10\nY=10\nW=40\nH=30\nLINEWIDTH=2\nFILLCOLOR=255\n", 100, 60);
  auto* r = f.Obj<TLudoraRect>("R");
  f.bg->show();
  EXPECT_EQ(r->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(r->HostWindow(0), nullptr);
  auto* w = new HostedWindow(r);
  w->setGeometry(2, 2, 36, 26);
  QCoreApplication::processEvents();  // a new child is asked once it is complete
  EXPECT_EQ(r->focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(w->codes, std::vector<int>{kHostTabStop});
  // A window that answers 1 keeps the rectangle out of the tab order.
  w->tabStopAnswer = 1;
  f.Broadcast(OM_REPOSITIONED);
  EXPECT_EQ(r->focusPolicy(), Qt::NoFocus);
  w->tabStopAnswer = 0;

  // Leaving the page hides the window; showing the page shows it again.
  w->codes.clear();
  f.Broadcast(OM_PAGEEXIT);
  EXPECT_TRUE(w->isHidden());
  EXPECT_EQ(r->HostedCount(), 1);
  f.Broadcast(OM_PAGESHOWN, 0);
  EXPECT_FALSE(w->isHidden());
  EXPECT_EQ(r->HostedCount(), 0);
  EXPECT_EQ(r->focusPolicy(), Qt::TabFocus);
  r->resize(44, 30);
  r->SetEnabledState(false);
  r->SetEnabledState(true);
  f.Broadcast(OM_HOSTNOTIFY, kHostClosing);
  EXPECT_EQ(w->codes, (std::vector<int>{kHostPageExit, kHostPageShown, kHostTabStop, kHostResized, kHostDisabled,
                                        kHostEnabled, kHostClosing}));

  // Copies of the rectangle: it paints itself, then the window paints itself or is copied.
  w->codes.clear();
  auto copy = [r] {
    QImage img(50, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r->PaintToDC(p, QPoint(0, 0));
    return img;
  };
  QImage img = copy();
  EXPECT_EQ(w->codes, std::vector<int>{kHostPaint});
  EXPECT_EQ(Px(img, 0, 0), 0u);           // the outline
  EXPECT_EQ(Px(img, 10, 10), 0x00FF00u);  // the window as it paints itself
  w->paintsCopies = true;
  img = copy();
  EXPECT_EQ(Px(img, 10, 10), 0x0000FFu);

  // Entering the rectangle passes the focus to the window.
  QApplication::setActiveWindow(f.bg.get());
  r->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), w);
  // A window that goes away takes the tab stop with it.
  delete w;
  EXPECT_EQ(r->focusPolicy(), Qt::NoFocus);
  f.bg->hide();
}

TEST(Polygon, PointsHitTestingAndJunk) {
  PageFixture f(
      "OBJECTTYPE=5\nNAME=Under\nX=0\nY=0\nW=100\nH=100\n"
      "OBJECTTYPE=23\nNAME=Tri\nX=10\nY=10\nW=5\nH=5\nPOINTS=3,0,0,50,0,25,40\nFILLCOLOR=255\n"
      "OBJECTTYPE=23\nNAME=Junk\nX=0\nY=0\nW=30\nH=20\nPOINTS=x,,;-,9999999999,abc\n"
      "OBJECTTYPE=23\nNAME=Huge\nX=0\nY=0\nW=30\nH=20\nPOINTS=2000000000,5\n"
      "OBJECTTYPE=23\nNAME=Plain\nX=0\nY=0\nW=30\nH=20\n");
  auto* tri = f.Obj<TLudoraPolygon>("Tri");
  ASSERT_EQ(tri->Points().size(), 3u);
  EXPECT_EQ(tri->size(), QSize(51, 41));
  f.bg->show();
  // Inside the triangle the polygon answers; in the corners the rectangle beneath does.
  EXPECT_EQ(f.bg->childAt(10 + 25, 10 + 10), tri);
  EXPECT_EQ(f.bg->childAt(10 + 2, 10 + 38), f.Obj("Under"));
  EXPECT_EQ(f.bg->childAt(10 + 48, 10 + 38), f.Obj("Under"));
  EXPECT_TRUE(f.Obj<TLudoraPolygon>("Junk")->Points().empty());
  EXPECT_LE(f.Obj<TLudoraPolygon>("Huge")->Points().size(), 3u);
  EXPECT_EQ(ParsePolygonPoints("2,1,2,3").size(), 2u);
  EXPECT_EQ(ParsePolygonPoints("2,1,2,3")[1], QPoint(3, 0));
  EXPECT_EQ(f.Obj("Plain")->size(), QSize(30, 20));
  f.Render();
  f.bg->hide();
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureQtApp();
    // 4 x 2: red, with a blue top-left pixel and a white bottom-left pixel.
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(0xFF0000);
    img.setPixel(0, 0, 0x0000FF);
    img.setPixel(0, 1, 0xFFFFFF);
    ASSERT_TRUE(img.save(QString::fromStdString(dir.file("p.png"))));
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(0);
    alpha.setPixel(1, 1, 0xFF00FF00);
    ASSERT_TRUE(alpha.save(QString::fromStdString(dir.file("alpha.png"))));
    test::WriteFileBytes(dir.file("cut.gif"), "GIF89a\x10\x27\x10\x27\x80\x00\x00");
  }
  std::string Pic(const std::string& name, const std::string& extra, int x = 0, int y = 0, int w = 12, int h = 8) {
    return "OBJECTTYPE=4\nNAME=" + name + "\nX=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\nW=" +
           std::to_string(w) + "\nH=" + std::to_string(h) + "\nLINEWIDTH=0\nFILLCOLOR=65280\nFILENAME=" + dir.file("p.png") +
           "\n" + extra;
  }
  test::TempDir dir;
};

TEST_F(PictureTest, PaintModes) {
  PageFixture f(Pic("N", "") + Pic("S", "PICTSTYLE=1\n", 20) + Pic("T", "PICTSTYLE=3\n", 40) +
                    Pic("Z", "PICTZOOMFACTOR=200\nCENTERED=Yes\n", 60, 0, 12, 8) + Pic("A", "PICTSTYLE=2\n", 80, 0, 12, 8) +
                    Pic("H", "PICTSTYLE=4\n", 100, 0, 12, 8),
                120, 10, 0x808080);
  const QImage img = f.Render();
  // Normal: top left, natural size, the fill elsewhere.
  EXPECT_EQ(Px(img, 0, 0), 0x0000FFu);
  EXPECT_EQ(Px(img, 3, 1), 0xFF0000u);
  EXPECT_EQ(Px(img, 5, 5), 0x00FF00u);
  // Stretched 3 x 4 times.
  EXPECT_EQ(Px(img, 20 + 2, 3), 0x0000FFu);
  EXPECT_EQ(Px(img, 20 + 3, 3), 0xFF0000u);
  EXPECT_EQ(Px(img, 20 + 11, 7), 0xFF0000u);
  // Tiled.
  EXPECT_EQ(Px(img, 40 + 4, 2), 0x0000FFu);
  EXPECT_EQ(Px(img, 40 + 8, 4), 0x0000FFu);
  // Zoomed 200 % and centred: 8 x 4 at (2, 2).
  EXPECT_EQ(Px(img, 60 + 2, 2), 0x0000FFu);
  EXPECT_EQ(Px(img, 60 + 3, 3), 0x0000FFu);
  EXPECT_EQ(Px(img, 60 + 1, 2), 0x00FF00u);
  // Keeping proportions: 12 x 6 at (0, 1).
  EXPECT_EQ(Px(img, 80, 0), 0x00FF00u);
  EXPECT_EQ(Px(img, 80, 1), 0x0000FFu);
  // Tiles as high as the area (16 x 8), repeated across.
  EXPECT_EQ(Px(img, 100 + 3, 3), 0x0000FFu);
  EXPECT_EQ(Px(img, 100 + 4, 3), 0xFF0000u);
  auto* n = f.Obj<TLudoraPicture>("N");
  EXPECT_TRUE(n->FileExists());
  EXPECT_EQ(n->ImageWidth(), 4);
  EXPECT_EQ(n->ImageHeight(), 2);
  EXPECT_FALSE(n->HasAlphaMask());
}

TEST_F(PictureTest, TransparencyOpacityZoomAndBadFiles) {
  PageFixture f(Pic("T", "PICTTRANSCOLOR=536870912\nFILLPATTERN=1\n") +
                    "OBJECTTYPE=4\nNAME=Al\nX=20\nY=0\nW=4\nH=4\nLINEWIDTH=0\nFILLPATTERN=1\nFILENAME=" + dir.file("alpha.png") +
                    "\nOBJECTTYPE=4\nNAME=Cut\nX=30\nY=0\nW=10\nH=8\nLINEWIDTH=1\nFILLCOLOR=255\nFILENAME=" + dir.file("cut.gif") +
                    "\nOBJECTTYPE=4\nNAME=Gone\nX=40\nY=0\nW=10\nH=8\nFILENAME=nowhere.png\n",
                60, 10, 0x808080);
  const QImage img = f.Render();
  EXPECT_EQ(Px(img, 0, 1), 0x808080u);  // the bottom-left colour lets the page show
  EXPECT_EQ(Px(img, 0, 0), 0x0000FFu);
  EXPECT_EQ(Px(img, 6, 6), 0x808080u);  // hollow fill
  EXPECT_EQ(Px(img, 21, 1), 0x00FF00u);
  EXPECT_EQ(Px(img, 20, 0), 0x808080u);
  EXPECT_TRUE(f.Obj<TLudoraPicture>("Al")->HasAlphaMask());
  auto* cut = f.Obj<TLudoraPicture>("Cut");
  EXPECT_FALSE(cut->FileExists());
  EXPECT_EQ(Px(img, 30, 0), 0u);         // its outline
  EXPECT_EQ(Px(img, 34, 4), 0xFF0000u);  // and fill
  EXPECT_FALSE(f.Obj<TLudoraPicture>("Gone")->FileExists());

  auto* t = f.Obj<TLudoraPicture>("T");
  struct Case {
    int set, zoom;
  } zooms[] = {{-50, 50}, {5, 10}, {100, 100}, {0, 10}};
  for (const Case& c : zooms) {
    t->SetZoomFactor(c.set);
    EXPECT_EQ(t->ZoomFactor(), c.zoom);
  }
  t->SetOpacity(0);
  EXPECT_EQ(t->Opacity(), 1);
  t->SetOpacity(300);
  EXPECT_EQ(t->Opacity(), 255);
  EXPECT_FALSE(t->SetPaintMode(7));
}

TEST_F(PictureTest, HalfOpacityBlendsWithThePage) {
  PageFixture f(Pic("O", "OPACITYEX=128\nFILLPATTERN=1\n"), 20, 10, 0x000000);
  const QImage img = f.Render();
  EXPECT_NEAR(qRed(img.pixel(3, 1)), 128, 2);
  EXPECT_EQ(qGreen(img.pixel(3, 1)), 0);
}

TEST_F(PictureTest, PageSnapshotLooksLikeTheScreen) {
  // The picture zoomed past its scrolling box, at page level and inside holders whose frame
  // holds the overflow: the snapshot of the page (transitions) shows what the screen shows.
  const std::string scrolling = "SCROLLBAR=Yes\nPICTZOOMFACTOR=1000\n";
  const std::string pages[] = {
      Pic("S", scrolling, 10, 10, 30, 50),
      "OBJECTTYPE=21\nNAME=Boite\nX=5\nY=5\nW=100\nH=70\nCONTAINERBEGIN\n" + Pic("S", scrolling, 5, 5, 30, 50) +
          "CONTAINEREND\n",
      "OBJECTTYPE=20\nNAME=Groupe\nX=5\nY=5\nGROUPBEGIN\n" + Pic("S", scrolling, 5, 5, 30, 50) +
          "OBJECTTYPE=5\nNAME=Coin\nX=90\nY=60\nW=10\nH=10\nGROUPEND\n",
  };
  for (const std::string& objects : pages) {
    SCOPED_TRACE(objects);
    PageFixture f(objects, 120, 80, 0x808080);
    f.bg->show();
    QApplication::processEvents();
    const QImage snapshot = f.Render();
    const QImage shown = f.bg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differing += Px(snapshot, x, y) != Px(shown, x, y);
    EXPECT_EQ(differing, 0);
    f.bg->hide();
  }
}

TEST_F(PictureTest, MousePanningStaysInsideThePicture) {
  PageFixture f(Pic("P", "PICTMOUSEPAN=Yes\nPICTZOOMFACTOR=500\n", 0, 0, 10, 6));
  auto* p = f.Obj<TLudoraPicture>("P");  // 20 x 10 zoomed in a 10 x 6 object
  Mouse(p, QEvent::MouseButtonPress, QPoint(8, 5));
  Mouse(p, QEvent::MouseMove, QPoint(5, 4), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(p->PanOffset(), QPoint(3, 1));
  Mouse(p, QEvent::MouseMove, QPoint(-50, -50), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(p->PanOffset(), QPoint(10, 4));
  Mouse(p, QEvent::MouseButtonRelease, QPoint(-50, -50));
  EXPECT_FALSE(p->IsTransparent());
}

TEST_F(PictureTest, ScrollBoxScrollsAndPans) {
  // 4 x 2 zoomed ten times: 40 x 20 in a 30 x 50 object, so only the width scrolls (by 10).
  PageFixture f(Pic("S", "SCROLLBAR=Yes\nPICTZOOMFACTOR=1000\nPICTMOUSEPAN=Yes\nRCLICKACTION=SetVar \"[R]\" \"1\"\n", 0, 0, 30, 50) +
                    Pic("Stretched", "SCROLLBAR=Yes\nPICTSTYLE=1\n", 40, 0) +
                    "OBJECTTYPE=4\nNAME=Gone\nX=40\nY=20\nW=10\nH=8\nLINEWIDTH=0\nFILLCOLOR=255\nSCROLLBAR=Yes\nFILENAME=nowhere.png\n",
                60, 50, 0x808080);
  auto* s = f.Obj<TLudoraPicture>("S");
  ASSERT_NE(s->ScrollBox(), nullptr);
  EXPECT_EQ(s->ScrollBox()->geometry(), QRect(0, 0, 30, 50));
  EXPECT_EQ(s->ScrollBox()->horizontalScrollBar()->maximum(), 10);
  EXPECT_FALSE(s->IsTransparent());
  // Only a picture at its own size scrolls, and only when there is a picture.
  EXPECT_EQ(f.Obj<TLudoraPicture>("Stretched")->ScrollBox(), nullptr);
  EXPECT_EQ(f.Obj<TLudoraPicture>("Gone")->ScrollBox(), nullptr);

  QImage img = f.Render();
  EXPECT_EQ(Px(img, 9, 9), 0x0000FFu);    // the blue pixel, ten times as large
  EXPECT_EQ(Px(img, 10, 0), 0xFF0000u);
  EXPECT_EQ(Px(img, 0, 10), 0xFFFFFFu);   // the white bottom-left pixel
  EXPECT_EQ(Px(img, 5, 25), 0x00FF00u);   // below the picture: the fill
  EXPECT_EQ(Px(img, 42, 22), 0xFF0000u);  // the missing picture paints its fill

  // Panning on the picture moves the view, no further than the scroll bar goes.
  QWidget* surface = s->ScrollBox()->widget();
  Mouse(surface, QEvent::MouseButtonPress, QPoint(20, 5));
  Mouse(surface, QEvent::MouseMove, QPoint(12, 5), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(s->PanOffset(), QPoint(8, 0));
  img = f.Render();
  EXPECT_EQ(Px(img, 1, 0), 0x0000FFu);
  EXPECT_EQ(Px(img, 2, 0), 0xFF0000u);
  // The surface moved under the pointer: positions are the picture's, so the view stays put.
  Mouse(surface, QEvent::MouseMove, surface->mapFrom(s, QPoint(12, 5)), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(s->PanOffset(), QPoint(8, 0));
  Mouse(surface, QEvent::MouseMove, surface->mapFrom(s, QPoint(-50, 60)), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(s->PanOffset(), QPoint(10, 0));
  Mouse(surface, QEvent::MouseButtonRelease, surface->mapFrom(s, QPoint(-50, 60)));

  // Zooming keeps the view at the same place of the picture.
  s->SetZoomFactor(2000);
  EXPECT_EQ(s->ScrollBox()->horizontalScrollBar()->maximum(), 50);
  EXPECT_EQ(s->PanOffset(), QPoint(20, 0));
  // A scrolling picture has no right-click script.
  Mouse(surface, QEvent::MouseButtonPress, QPoint(3, 3), Qt::RightButton);
  Mouse(surface, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::RightButton);
  Mouse(s, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::RightButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("R"), "");
  // Another paint mode frees the box; back at its own size the picture scrolls again.
  EXPECT_TRUE(s->SetPaintMode(pStretch));
  EXPECT_EQ(s->ScrollBox(), nullptr);
  EXPECT_EQ(Px(f.Render(), 29, 49), 0xFF0000u);
  EXPECT_TRUE(s->SetPaintMode(pNormal));
  EXPECT_NE(s->ScrollBox(), nullptr);
}

class DragTest : public ::testing::Test {
 protected:
  // A 20 x 20 draggable polygon (a rectangle) at (0, 0); targets T1 at (100, 0) and T2 at (100, 30), 40 x 30 each.
  static std::string Page(const std::string& mode, const std::string& extra) {
    return "OBJECTTYPE=5\nNAME=T1\nX=100\nY=0\nW=40\nH=30\nOBJECTTYPE=5\nNAME=T2\nX=100\nY=30\nW=40\nH=30\n"
           "OBJECTTYPE=23\nNAME=D\nX=0\nY=0\nW=20\nH=20\nDRAGMODE=" +
           mode + "\n" + extra;
  }
};

TEST_F(DragTest, ThresholdAndTargetChoiceByOverlap) {
  PageFixture f(Page("2", "DROPTARGET=Nothing|T1|T2\nOBJACTION=SetVar \"[C]\" \"c\"\n"), 200, 100);
  auto* d = f.Obj<TLudoraDragObj>("D");
  f.bg->show();
  Mouse(d, QEvent::MouseButtonPress, QPoint(10, 10));
  Mouse(d, QEvent::MouseMove, QPoint(12, 12), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(d->Dragging());
  Mouse(d, QEvent::MouseMove, QPoint(13, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(d->Dragging());
  // Dropped at (110, 26): 4 rows over T1 (80 px²), 16 rows over T2 (320 px²): T2 wins.
  Mouse(d, QEvent::MouseMove, QPoint(120, 36), Qt::NoButton, Qt::LeftButton);
  Mouse(d, QEvent::MouseButtonRelease, QPoint(120, 36));
  EXPECT_FALSE(d->Dragging());
  EXPECT_EQ(d->pos(), QPoint(110, 30));  // clamped inside T2
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("C"), "");  // a drag is not a click
  // A release without a drag clicks.
  Mouse(d, QEvent::MouseButtonPress, QPoint(5, 5));
  Mouse(d, QEvent::MouseMove, QPoint(7, 7), Qt::NoButton, Qt::LeftButton);
  Mouse(d, QEvent::MouseButtonRelease, QPoint(7, 7));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("C"), "c");
  // Far from every target: refused, stays.
  d->Drop(QPoint(10, 70), QPoint(20, 80));
  EXPECT_EQ(d->pos(), QPoint(110, 30));
  f.bg->hide();
}

TEST_F(DragTest, DropActionDecides) {
  PageFixture f(Page("1",
                     "DROPACTION=\n"
                     "  If \"[DropX]\" \">\" \"50\"\n    SetVar \"[DropAccept]\" \"False\"\n  Endif\n"
                     "  SetVar \"[Seen]\" \"[DropAccept] [DropY] [DropTarget]\"\n  SetVar \"[DropX]\" \"[DropX]+1\"\n"),
                200, 100);
  auto* d = f.Obj<TLudoraDragObj>("D");
  d->Drop(QPoint(30, 40), QPoint(105, 5));
  EXPECT_EQ(d->pos(), QPoint(31, 40));
  EXPECT_EQ(f.host.Var("Seen"), "True 40 T1");
  EXPECT_EQ(f.host.runs.back().kind, 21);
  EXPECT_EQ(f.host.runs.back().flags, kObjRunNoPageChange);
  EXPECT_EQ(f.host.Var("DropX"), "");
  d->Drop(QPoint(60, 10), QPoint(0, 0));
  EXPECT_EQ(d->pos(), QPoint(31, 40));  // refused by the script
  d->Drop(QPoint(500, 500), QPoint(0, 0));
  EXPECT_EQ(d->pos(), QPoint(31, 40));  // clamped to (180, 80), then refused
}

TEST(Timer, TicksRunOnceStopsAndPauses) {
  PageFixture f(
      "OBJECTTYPE=15\nNAME=T\nINTERVAL=-20\nVARNAME=Elapsed\nRUNONCE=Yes\nOBJACTION=SetVar \"[Ticks]\" \"[Ticks]t\"\n"
      "OBJECTTYPE=15\nNAME=U\nINTERVAL=1000\nAUTOSTART=No\nAUTOSTOP=No\n");
  auto* t = f.Obj<TLudoraTimer>("T");
  auto* u = f.Obj<TLudoraTimer>("U");
  EXPECT_EQ(t->Interval(), 20);
  f.Broadcast(OM_PAGESHOWN, 0);
  EXPECT_TRUE(t->Running());
  EXPECT_FALSE(u->Running());
  t->Tick();
  t->Tick();
  EXPECT_EQ(f.host.Var("Ticks"), "tt");
  EXPECT_FALSE(t->Running());  // once per start
  EXPECT_EQ(f.host.runs.back().kind, 13);
  EXPECT_EQ(f.host.runs.back().flags, 0);
  u->Start(-50);
  EXPECT_EQ(u->Interval(), 50);
  ObjMessage pause;
  pause.msg = OM_PAUSETIMERS;
  pause.text = "0";
  BroadcastToPage(f.bg.get(), pause, true);
  EXPECT_FALSE(u->Running());
  pause.text = "1";
  BroadcastToPage(f.bg.get(), pause, true);
  EXPECT_TRUE(u->Running());
  f.Broadcast(OM_PAGEEXIT);
  EXPECT_TRUE(u->Running());  // AutoStop off
  u->Stop(true);
  EXPECT_FALSE(u->Running());
  EXPECT_NE(f.host.Var("Elapsed"), "");
}

TEST(Timer, TheTimerRestsWhileItsScriptRuns) {
  PageFixture f("OBJECTTYPE=15\nNAME=T\nINTERVAL=10\nOBJACTION=SetVar \"[R]\" \"[R]x\"\n");
  auto* t = f.Obj<TLudoraTimer>("T");
  bool activeDuringScript = false;
  f.host.onRun = [&] { activeDuringScript |= t->Running(); };
  f.Broadcast(OM_PAGESHOWN, 0);
  t->Tick();
  EXPECT_FALSE(activeDuringScript);
  EXPECT_TRUE(t->Running());  // again after the script
  EXPECT_EQ(f.host.Var("R"), "x");
}

}  // namespace
}  // namespace ludora
