// The object base: common state of every page object, painting of outline and fill, scripts on
// events, notifications, hints, focus; and the base of the holders of objects (group, container).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QFont>
#include <QImage>
#include <QWidget>

#include "objects/base/object_host.h"
#include "pages/pubmodel.h"

class QPainter;
class QPainterPath;

namespace ludora {

class TLudoraBackground;

enum TLudoraPenStyle {
  ldpsSolid = 0, ldpsDash, ldpsDot, ldpsDashDot, ldpsDashDotDot, ldpsRaised, ldpsSunken, ldpsClear
};

// Fill patterns: 0 solid, 1 hollow, 2 to 48 the tiles below.
inline constexpr int kPatternSolid = 0;
inline constexpr int kPatternHollow = 1;
inline constexpr int kFirstPatternTile = 2;
inline constexpr int kLastPatternTile = 48;
// Tile n (2 to 48): eight rows, top first, most significant bit leftmost; 0 bits are ink.
const std::array<std::uint8_t, 8>& PatternTileRows(int pattern);
// The 8 x 8 tile: ink pixels in ink, light pixels white, or see-through when transparent.
QImage PatternTile(int pattern, QRgb ink, bool transparent);

// The renderer: smooth (antialiased, the normal case) or plain (displays of 256 colours or
// fewer: no antialiasing, wide or raised outlines as solid inside frames).
void SetSmoothRenderer(bool on);
bool SmoothRenderer();

// "&" -> "&&" and "^" -> "&" after variable substitution (when the text holds "[").
std::string PrepareCaption(std::string_view text, Vars* vars);

// A transparent-colour property of a picture as the picture loader takes it: the bottom-left and
// no-colour markers as they are, other values resolved to a colour.
std::uint32_t PictureTransColor(std::uint32_t v);

// The shape rectangle of ellipses and rounded rectangles: one pixel less on the right and
// bottom; inset by half the outline when it is wider than one pixel.
QRectF ShapeRect(const QRect& r, int lineWidth, int lineStyle);

class TLudoraObj : public QWidget {
  Q_OBJECT

 public:
  TLudoraObj(QWidget* parent, int objType);
  ~TLudoraObj() override;

  ObjectHost* host() const { return host_; }
  void SetHost(ObjectHost* host) { host_ = host; }

  // Applies one published property of the publication model. False when this kind has no
  // such property or refuses the value.
  virtual bool SetProperty(std::string_view name, const PropValue& value);
  // The publication text for this object is complete (its loading state ends).
  virtual void Loaded() {}

  // --- Published properties.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& v);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v) { hint_ = v; }
  const std::string& Txt() const { return txt_; }
  virtual void SetTxt(const std::string& v);
  const QFont& ObjFont() const { return font_; }
  std::uint32_t FontColor() const { return fontColor_; }
  // The character set of the font (the classic numbers: 0 ANSI, 1 default, 2 symbol...).
  int FontCharset() const { return fontCharset_; }
  bool VisibleState() const { return visibleState_; }
  void SetVisibleState(bool v);
  bool EnabledState() const { return enabledState_; }
  virtual void SetEnabledState(bool v);
  int LineWidth() const { return lineWidth_; }
  virtual void SetLineWidth(int v);
  std::uint32_t LineColor() const { return lineColor_; }
  void SetLineColor(std::uint32_t v);
  int LineStyle() const { return lineStyle_; }
  bool SetLineStyle(int v);  // false: refused (outside 0 to 7)
  std::uint32_t FillColor() const { return fillColor_; }
  void SetFillColor(std::uint32_t v);
  int FillPattern() const { return fillPattern_; }
  virtual void SetFillPattern(int v);
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool v);
  bool IsTransparent() const { return GetIsTransparent(); }
  int ObjType() const { return objType_; }
  int TabOrder() const { return tabOrder_; }
  int Anchor() const { return anchor_; }
  bool MouseInside() const { return mouseInside_; }
  // Mouse enter and leave scripts (the kinds that have them).
  const std::string& EnterAction() const { return enterAction_; }
  const std::string& ExitAction() const { return exitAction_; }

  // Runs a script of this object: flags bit 4 at once, otherwise posted to the object itself
  // (OM_RUNSCRIPT) so that the mouse or key message that caused it completes first.
  void RunObjectScript(const std::string& text, int eventCode, int flags);

  // Notifications from the main window (holders pass them on to their members). Variable
  // changes (OM_VARCHANGED) come only for the variables the object follows: those its text
  // shows and the one bound with SetBinding.
  virtual void HandleMessage(const ObjMessage& m);

  // Paints the object and its visible children into painter with the object's top-left at
  // offset (transitions, printing, transparent composition).
  virtual void PaintToDC(QPainter& painter, const QPoint& offset);

  // The page surface holding the object (for a master page lying on a page, that page's).
  TLudoraBackground* PageSurface() const;
  // The object's offset from the page surface.
  QPoint PageOffset() const;
  // Its rectangle meets the visible part of its page.
  bool OnVisiblePage() const;

  // The hint as it shows now (variables substituted).
  std::string ShownHint() const;
  // Hot keys: the 16-bit shortcut that clicks or focuses the object (0: none).
  virtual int HotKey() const { return 0; }
  // The object takes a hot key (buttons click, input objects take the focus).
  virtual void HotKeyPressed() {}

  // --- What the object commands ask of each kind. The defaults are those of a kind that has
  // no such thing; a kind overrides what it has.
  // The caption ("Caption" of GetObjectInfo): an entry's text, a list's items joined with "|",
  // a button's or text's caption; nullopt when the kind has none.
  virtual std::optional<std::string> CaptionText() const { return std::nullopt; }
  // SetObjectCaption; false when the kind has no caption.
  virtual bool SetCaptionText(const std::string& /*text*/) { return false; }
  // The file or address the object shows ("FileName"); empty when none.
  virtual std::string FileNameText() const { return {}; }
  // SetObjectFileName; false when the kind has no file.
  virtual bool SetFileNameText(const std::string& /*file*/) { return false; }
  // "SelectedText" and "CursorPosition" of entries and formatted texts (empty when none).
  virtual std::string SelectedTextInfo() const { return {}; }
  virtual std::string CursorPositionInfo() const { return {}; }
  // The size of a picture's image ("ImageWidth", "ImageHeight"); empty when none.
  virtual QSize ImageSizeInfo() const { return {}; }
  // "MediaLength": an open medium's length, a movie's frame count; "0" otherwise.
  virtual std::string MediaLengthInfo() const { return "0"; }
  // RefreshObject: the kind's reload or re-layout; a repaint when it has neither.
  virtual void RefreshFromScript() { update(); }
  // The native control inside the object (edit, list, browser, player), or null; the handle
  // of GetObjectHandle and the focus target of FocusObject.
  virtual QWidget* InnerControl() const { return nullptr; }
  // Text search: the text the reader can find in the object (lines and items separated by
  // "\n"), read from the object's text source (an article whose page is not shown reads its
  // file and makes no view); empty for kinds without such text.
  virtual QString SearchText() const { return {}; }
  // Selects [start, start + length) of SearchText() and brings it into view.
  virtual void SelectSearchMatch(int /*start*/, int /*length*/) {}

  // Mouse enter and leave, as the window system reports them.
  virtual void MouseEnter();
  virtual void MouseLeave();

 protected:
  // The variable a kind follows besides those its text shows (its VarName).
  void SetBinding(const std::string& varName);
  // text with its variables substituted (as it is without a host or without a "[").
  std::string Expanded(const std::string& text) const;

  virtual bool GetIsTransparent() const;
  virtual void PaintObject(QPainter& p);
  virtual void DrawShape(QPainter& p);
  virtual void FillChanged() {}
  virtual void LineChanged() {}
  // Tells the watchers which variables this object follows now.
  void UpdateWatch();
  virtual void FontChanged() {}
  // Recomputed on OM_INITIALIZE and OM_REPOSITIONED.
  virtual void UpdateTabStop() {}
  // PaintToDC of a child window that is not a page object; true when it was painted.
  virtual bool PaintChildToDC(QPainter&, QWidget*) { return false; }

  // Fill brush: solid FillColor, a pattern tile aligned to the page, or none (hollow).
  QBrush FillBrush(const QPainter& p) const;
  bool HasFill() const { return fillPattern_ != kPatternHollow; }
  // The effective outline width of this paint (0 while outlines are hidden).
  int PaintLineWidth() const;
  // The outline pen for shapes: LineWidth with the dash of LineStyle (raised and sunken solid);
  // Qt::NoPen when there is no outline.
  QPen ShapePen(int width) const;
  // The message of a kind that cannot show its content: a grey rectangle with text in black.
  void DrawObjectMessage(QPainter& p, const std::string& text);
  // Fills r and draws the rectangle outline of the base.
  void PaintRectShape(QPainter& p, const QRect& r);
  void RecomputeTransparent();

  void paintEvent(QPaintEvent* e) override;
  bool event(QEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

  // The font of the publication text: FONT=, FONTSIZE= (points at 96 pixels per inch), ...
  void ApplyFontProperty(std::string_view name, const PropValue& v);

  ObjectHost* host_ = nullptr;
  std::string name_;
  std::string hint_;
  std::string txt_;
  std::string binding_;  // the followed VarName (normalised), or empty
  std::string enterAction_, exitAction_;
  QFont font_;
  std::uint32_t fontColor_ = 0;
  int fontCharset_ = 1;
  bool visibleState_ = true;
  bool enabledState_ = true;
  int lineWidth_ = 1;
  std::uint32_t lineColor_ = 0;
  int lineStyle_ = ldpsSolid;
  std::uint32_t fillColor_ = 0xFF00000Fu;
  int fillPattern_ = kPatternSolid;
  bool transparent_ = false;
  bool isTransparent_ = false;
  int objType_ = 0;
  int tabOrder_ = 0;
  int anchor_ = 0;
  bool mouseInside_ = false;
  bool paintingCopy_ = false;
  int posted_ = 0;  // scripts posted to this object and not yet run
  mutable QImage tile_;  // prepared pattern tile
  mutable std::uint64_t tileKey_ = ~0ull;
};

// An object holding other objects; every notification goes to its members after its own
// handling.
class TLudoraRepositor : public TLudoraObj {
  Q_OBJECT
 public:
  using TLudoraObj::TLudoraObj;
  void HandleMessage(const ObjMessage& m) override;
  void SetEnabledState(bool v) override;
  // The block of the publication text is complete: the final layout from the members.
  virtual void LayoutFromMembers() {}
  // Places the anchored members again (containers; a group places nothing).
  virtual void Realign() {}
};

// Places the members of a holder with an anchor (1 top, 2 bottom, 3 left, 4 right, 5 fill)
// inside area, in that order.
void AlignChildren(QWidget* holder, const QRect& area);

}  // namespace ludora
