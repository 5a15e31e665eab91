/*
 * Implements the script commands that act on named page objects and menu items, and the
 * ObjectCommands operations they share. Each object binding first resolves its object through
 * Found, which also sets [LastError], then changes the object and asks ObjectCommands to repaint.
 * ShowHide, SetBounds and Repaint paint only when the object is on the shown page. They then run
 * Notify, which broadcasts a page-shown message for the changed area and sends the object a
 * reposition message. Colour and charset arguments are parsed through name tables or numbers, and
 * the menu commands search the main menu before the tray menu.
 */
#include "app/commands/objects.h"

#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <span>
#include <utility>

#include "app/menus.h"
#include "app/object_lookup.h"
#include "app/page_navigator.h"
#include "app/form_plugins.h"
#include "app/work_form.h"
#include "objects/base/kind_commands.h"
#include "objects/base/page_objects.h"
#include "objects/cartoon/cartoon_player.h"
#include "objects/kinds/line.h"
#include "pages/objecttypes.h"
#include "pages/qt/background.h"
#include "pages/qt/colors.h"
#include "platform/core/ansi.h"
#include "script/actioneval.h"
#include "script/commands.h"
#include "script/mathparser.h"
#include "script/messages.h"
#include "script/vars.h"

namespace ludora {

namespace {

// The widget's own native window, made for it alone: its ancestors keep drawing into the main
// window, and its siblings stay as they are (the application leaves them alone). The main
// window's painting is shown through it, so what lies above it in the Z order stays above it.
WId OwnNativeWindow(QWidget* w) {
  // An id already made is returned as is, so repeated GetObjectHandle calls give the same value
  // and set no attributes again.
  if (WId id = w->internalWinId()) return id;
  // Set before WA_NativeWindow so that making this widget native does not also turn its parents
  // into native windows.
  w->setAttribute(Qt::WA_DontCreateNativeAncestors);
  w->setAttribute(Qt::WA_NativeWindow);
  // winId() creates the native window now that both attributes are in place.
  return w->winId();
}

// The resource texts of the errors.
constexpr int kBadInfoType = 252;
constexpr int kNoCaption = 341;
constexpr int kNoFileName = 342;
constexpr int kMenuItemMissing = 343;

// Sizes are kept within what a window can take.
constexpr int kMaxObjectSize = 32767;

struct NamedValue {
  std::string_view name;
  std::uint32_t value;
};

// The standard colour identifiers without their "cl": the plain colours as 0x00BBGGRR, the
// system colours as their system colour number with the system flag.
constexpr NamedValue kColorNames[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
    {"LtGray", 0xC0C0C0}, {"DkGray", 0x808080}, {"MoneyGreen", 0xC0DCC0}, {"SkyBlue", 0xF0CAA6},
    {"Cream", 0xF0FBFF}, {"MedGray", 0xA4A0A0},
    {"ScrollBar", kSystemColorFlag | 0}, {"Background", kSystemColorFlag | 1},
    {"ActiveCaption", kSystemColorFlag | 2}, {"InactiveCaption", kSystemColorFlag | 3},
    {"Menu", kSystemColorFlag | 4}, {"Window", kSystemColorFlag | 5},
    {"WindowFrame", kSystemColorFlag | 6}, {"MenuText", kSystemColorFlag | 7},
    {"WindowText", kSystemColorFlag | 8}, {"CaptionText", kSystemColorFlag | 9},
    {"ActiveBorder", kSystemColorFlag | 10}, {"InactiveBorder", kSystemColorFlag | 11},
    {"AppWorkSpace", kSystemColorFlag | 12}, {"Highlight", kSystemColorFlag | 13},
    {"HighlightText", kSystemColorFlag | 14}, {"BtnFace", kSystemColorFlag | 15},
    {"BtnShadow", kSystemColorFlag | 16}, {"GrayText", kSystemColorFlag | 17},
    {"BtnText", kSystemColorFlag | 18}, {"InactiveCaptionText", kSystemColorFlag | 19},
    {"BtnHighlight", kSystemColorFlag | 20}, {"3DDkShadow", kSystemColorFlag | 21},
    {"3DLight", kSystemColorFlag | 22}, {"InfoText", kSystemColorFlag | 23},
    {"InfoBk", kSystemColorFlag | 24}, {"HotLight", kSystemColorFlag | 26},
    {"GradientActiveCaption", kSystemColorFlag | 27}, {"GradientInactiveCaption", kSystemColorFlag | 28},
    {"MenuHighlight", kSystemColorFlag | 29}, {"MenuBar", kSystemColorFlag | 30},
};

// Charset identifiers matched by name in any letter case; ParseCharsetArgument tries these before
// reading a number.
constexpr NamedValue kCharsetNames[] = {
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130},
    {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

// Linear search ignoring letter case; returns nullptr when no entry matches.
const NamedValue* FindNamed(std::span<const NamedValue> table, std::string_view name) {
  for (const NamedValue& n : table)
    if (AnsiSameText(n.name, name)) return &n;
  return nullptr;
}

// The object named by the first parameter; [LastError] says whether it was found.
TLudoraObj* Found(ObjectLookup& lookup, TActionEval& e) {
  TLudoraObj* o = lookup.FindObject(e.param(1));
  // An empty [LastError] marks success, so a script can test it after each object command; the
  // message names the object as the script gave it.
  e.vars().SetLastError(o ? std::string() : ObjectMissingMessage(e.param(1)));
  return o;
}

const std::string& Param(TActionEval& e, int i) {
  // The static empty string lets the returned reference outlive the call when the parameter is
  // absent, as with the optional charset of SetObjectFont.
  static const std::string none;
  return i <= e.paramCount() ? e.param(i) : none;
}

// A coordinate of MoveObject and SizeObject: the value of the math expression, rounded; nullopt
// when it does not evaluate.
std::optional<int> Coordinate(std::string_view text) {
  ExpressionResult r = EvaluateExpression(text, -1, false);
  long double v = 0;
  // Syntax errors, results that are not numbers, infinities and NaN all give nullopt, and the
  // command then leaves the object as it is.
  if (r.syntaxError || !TextToFloat(r.text, v) || !std::isfinite(static_cast<double>(v))) return std::nullopt;
  // Clamped to ±1e9 before the cast so a huge value cannot overflow int; std::round goes half away
  // from zero, so 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(std::clamp<long double>(std::round(v), -1e9L, 1e9L));
}

std::optional<bool> ReadBoolean(std::string_view text) {
  std::string_view t = TrimView(text);
  if (IsTrueWord(t)) return true;
  if (IsFalseWord(t)) return false;
  int n = 0;
  // After the true and false words, any integer counts: 0 is false, 5 or -1 is true. Other text
  // gives nullopt, which callers read as leaving the setting unchanged.
  if (TextToInt(t, n)) return n != 0;
  return std::nullopt;
}

std::string InfoValue(const TLudoraObj& o, std::string_view type, bool& known) {
  // known starts true and is cleared only when no type name matches, so the caller can tell an
  // unknown type from an empty value such as an empty caption.
  known = true;
  auto yesNo = [](bool b) { return std::string(b ? "True" : "False"); };
  // Position and size come from ScriptBounds, so a line reports the rectangle of its end points
  // rather than its widget geometry.
  const QRect r = ObjectCommands::ScriptBounds(&o);
  // Adding the script position to this offset gives AbsLeft and AbsTop: a parent at (100,50) on
  // the page and Left 10 give AbsLeft 110.
  const QPoint holder = o.PageOffset() - o.pos();  // the offset of the object's parent
  if (AnsiSameText(type, "Visible")) return yesNo(o.VisibleState());
  if (AnsiSameText(type, "Enabled")) return yesNo(o.EnabledState());
  if (AnsiSameText(type, "Left")) return std::to_string(r.x());
  if (AnsiSameText(type, "Top")) return std::to_string(r.y());
  if (AnsiSameText(type, "Width")) return std::to_string(r.width());
  if (AnsiSameText(type, "Height")) return std::to_string(r.height());
  if (AnsiSameText(type, "AbsLeft")) return std::to_string(holder.x() + r.x());
  if (AnsiSameText(type, "AbsTop")) return std::to_string(holder.y() + r.y());
  if (AnsiSameText(type, "FileName")) return o.FileNameText();
  if (AnsiSameText(type, "SelectedText")) return o.SelectedTextInfo();
  if (AnsiSameText(type, "CursorPosition")) return o.CursorPositionInfo();
  if (AnsiSameText(type, "ImageWidth") || AnsiSameText(type, "ImageHeight")) {
    const QSize s = o.ImageSizeInfo();
    // An invalid size reads as "0" for both ImageWidth and ImageHeight.
    if (!s.isValid()) return "0";
    return std::to_string(AnsiSameText(type, "ImageWidth") ? s.width() : s.height());
  }
  if (AnsiSameText(type, "MediaLength")) return o.MediaLengthInfo();
  // A kind without a caption reads as an empty string here, not as an unknown type.
  if (AnsiSameText(type, "Caption")) return o.CaptionText().value_or(std::string());
  known = false;
  return {};
}

// A picture of the page as it looks now under area (page coordinates).
QImage Snapshot(TLudoraBackground* surface, const QRect& area) {
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  // The white fill is what remains wherever the page paints nothing.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setClipRect(QRect(QPoint(0, 0), area.size()));
  // The page is painted shifted by the area's origin, so the area's top-left lands at the image's
  // (0,0); the clip keeps painting inside the image.
  surface->PaintPageTo(p, -area.x(), -area.y());
  return image;
}

void MenuItemCommand(TWorkForm& form, TActionEval& e, void (*change)(MenuItemAction&)) {
  const std::string& name = e.param(1);
  const Publication& pub = form.publication();
  const MenuItem* item = nullptr;
  QWidget* menu = nullptr;
  // The main menu is searched first and the tray menu only when the main menu has no such item, so
  // a name found in both acts on the main menu's item.
  if (pub.mainMenu) {
    item = FindMenuItem(*pub.mainMenu, name);
    if (item) menu = form.menuBar();
  }
  if (!item && pub.trayMenu) {
    item = FindMenuItem(*pub.trayMenu, name);
    menu = form.trayMenu();
  }
  if (!item) {
    // The quoted name goes before the "||" separator and the resource message, as in
    // GetObjectInfo's error.
    e.vars().SetLastError("\"" + name + "\"||" + ResourceText(kMenuItemMissing));
    return;
  }
  e.vars().SetLastError("");
  // A separator counts as found and clears [LastError], but no visibility or enabled state is
  // changed for it.
  if (item->isSeparator()) return;
  // When no action is found for the item in the menu widget, nothing changes and [LastError] stays
  // empty.
  if (MenuItemAction* action = FindMenuAction(menu, item)) change(*action);
}

}  // namespace

std::optional<std::uint32_t> ParseColorArgument(std::string_view text) {
  std::string_view t = TrimView(text);
  if (t.empty()) return std::nullopt;
  // A leading letter selects the name route; any other text must be three comma-separated numbers.
  if (std::isalpha(static_cast<unsigned char>(t[0]))) {
    if (const NamedValue* n = FindNamed(kColorNames, t)) return n->value;
    // The identifier itself ("clRed") is taken too.
    if (t.size() > 2 && AnsiSameText(t.substr(0, 2), "cl"))
      if (const NamedValue* n = FindNamed(kColorNames, t.substr(2))) return n->value;
    return std::nullopt;
  }
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = t.find(',');
    // The first two parts must end in a comma and the last must not: "1,2" fails at the second
    // part and "1,2,3,4" at the third.
    if ((i < 2) != (comma != std::string_view::npos)) return std::nullopt;
    std::string_view part = TrimView(t.substr(0, comma));
    if (!TextToInt(part, rgb[i]) || rgb[i] < 0 || rgb[i] > 255) return std::nullopt;
    t = i < 2 ? t.substr(comma + 1) : std::string_view();
  }
  // Red goes in the low byte, as in the named colours: "255,128,0" gives 0x000080FF.
  return static_cast<std::uint32_t>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
}

int ParseCharsetArgument(std::string_view text) {
  std::string_view t = TrimView(text);
  if (const NamedValue* n = FindNamed(kCharsetNames, t)) return static_cast<int>(n->value);
  int v = 0;
  // Text out of 0..255, text that is not a number, and empty text all fall back to 1, the value
  // DEFAULT_CHARSET has in the table.
  if (TextToInt(t, v) && v >= 0 && v <= 255) return v;
  return 1;
}

QRect ObjectCommands::ScriptBounds(const TLudoraObj* o) {
  // A line is reported by its end points: points (30,40) and (10,90) give x 10, y 40, width 20 and
  // height 50.
  if (auto* line = qobject_cast<const TLudoraLine*>(o)) {
    const QPoint a = line->P1(), b = line->P2();
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
  }
  return o->geometry();
}

bool ObjectCommands::OnShownPage(const TLudoraObj* o) const {
  TLudoraBackground* surface = o->PageSurface();
  // An object with no page surface, or whose surface is not the navigator's current page, counts
  // as not shown.
  return surface && surface == form_.navigator().current();
}

void ObjectCommands::Notify(TLudoraObj* o, TLudoraBackground* surface, const QRect& area) {
  ObjMessage shown;
  shown.msg = OM_PAGESHOWN;
  shown.param = 1;
  shown.rectX = area.x();
  shown.rectY = area.y();
  shown.rectW = area.width();
  shown.rectH = area.height();
  BroadcastToPage(surface, shown, true);
  ObjMessage moved;
  moved.msg = OM_REPOSITIONED;
  o->HandleMessage(moved);
}

void ObjectCommands::ShowHide(TLudoraObj* o, bool show, const std::string& effect, const std::string& speed) {
  // Timers are never shown or hidden by these commands.
  if (o->ObjType() == objtype::kTimer) return;
  if (!OnShownPage(o)) {
    // Off the shown page only the state changes; there is no repaint and no notification.
    o->SetVisibleState(show);
    return;
  }
  TLudoraBackground* surface = o->PageSurface();
  // Object timers and animations wait while the effect runs.
  form_.PauseTimers(false);
  // The destructor runs on every exit from this function, including an exception escaping the
  // repaint or Notify, so the timer pause never outlasts the call.
  struct Resume {
    TWorkForm& form;
    ~Resume() { form.PauseTimers(true); }
  } resume{form_};
  const QRect area(o->PageOffset(), o->size());
  // A change is also counted when the stored state already matches but the widget's hidden flag
  // disagrees with it.
  const bool changes = o->VisibleState() != show || o->isHidden() == show;
  // The effect is skipped for an empty effect name, an empty area, or a hidden surface or page;
  // the plain path below then applies.
  if (changes && !TrimView(effect).empty() && !area.isEmpty() && surface->isVisible() && o->OnVisiblePage()) {
    try {
      const CartoonSuspension cartoonsWait;  // they draw on the page: not inside the effect
      // The snapshots are taken on both sides of the state change, so the transition runs between
      // the two looks of the same area.
      const QImage before = Snapshot(surface, area);
      o->SetVisibleState(show);
      const QImage after = Snapshot(surface, area);
      // The transition draws over the area on its own layer: the page underneath does not show
      // its repaints until the last frame is on screen.
      TransitionHooks hooks = effectHooks;
      // Hooks set by tests are kept; only a missing plug-in set is filled in from the form.
      if (!hooks.plugins) hooks.plugins = &form_.plugins();  // effects the plug-ins offer
      PlayTransition(surface, area, nullptr, 0, speed, effect, before, after, hooks);
    } catch (const std::exception&) {
      // The plain repaint below shows the new state.
    }
  }
  // Runs on every path: after an effect it repeats the state already set, and when the effect was
  // skipped or threw it is the change itself.
  o->SetVisibleState(show);
  // repaint paints at once rather than queueing, and the area is cut to the surface's own
  // rectangle.
  surface->repaint(area.intersected(surface->rect()));
  Notify(o, surface, area);
}

void ObjectCommands::SetBounds(TLudoraObj* o, QRect bounds) {
  const QRect before(o->PageOffset(), o->size());
  // Width and height are held to 0..32767 and the position to four times that either way: a width
  // of -5 becomes 0, and x 200000 becomes 131068.
  bounds.setWidth(std::clamp(bounds.width(), 0, kMaxObjectSize));
  bounds.setHeight(std::clamp(bounds.height(), 0, kMaxObjectSize));
  bounds.moveTo(std::clamp(bounds.x(), -kMaxObjectSize * 4, kMaxObjectSize * 4),
                std::clamp(bounds.y(), -kMaxObjectSize * 4, kMaxObjectSize * 4));
  if (auto* line = qobject_cast<TLudoraLine*>(o))
    line->FlipToRect(bounds.x(), bounds.y(), bounds.width(), bounds.height());  // keeps its margin
  else
    o->setGeometry(bounds);
  // Read back from the widget, so this area reflects whatever FlipToRect or setGeometry actually
  // applied.
  const QRect after(o->PageOffset(), o->size());
  TLudoraBackground* surface = o->PageSurface();
  // Hidden objects and objects off the shown page get only the reposition message, with no page
  // repaint or broadcast.
  if (surface && OnShownPage(o) && o->VisibleState()) {
    // Both areas in one paint: the page is composed off-screen and shown at once.
    const QRect area = before.united(after);
    surface->repaint(area.intersected(surface->rect()));
    Notify(o, surface, area);
  } else {
    ObjMessage moved;
    moved.msg = OM_REPOSITIONED;
    o->HandleMessage(moved);
  }
}

void ObjectCommands::Repaint(TLudoraObj* o) {
  // For an invisible object or one off the shown page this call does nothing, so the setters'
  // repaint is skipped there.
  if (!o->VisibleState() || !OnShownPage(o)) return;
  TLudoraBackground* surface = o->PageSurface();
  const QRect area(o->PageOffset(), o->size());
  surface->repaint(area.intersected(surface->rect()));
  Notify(o, surface, area);
}

void RegisterObjectCommands(CommandTable& t, TWorkForm& form) {
  // The bindings keep references to lookup, objects and form, so all of them must outlive the
  // command table.
  ObjectLookup& lookup = form.objectLookup();
  ObjectCommands& objects = form.objectCommands();

  t.Bind(Cmd::ShowObject, [&lookup, &objects](TActionEval& e) {
    if (TLudoraObj* o = Found(lookup, e)) objects.ShowHide(o, true, e.param(2), e.param(3));
  });
  t.Bind(Cmd::HideObject, [&lookup, &objects](TActionEval& e) {
    if (TLudoraObj* o = Found(lookup, e)) objects.ShowHide(o, false, e.param(2), e.param(3));
  });
  t.Bind(Cmd::EnableObject, [&lookup, &objects](TActionEval& e) {
    // The enabled state changes whether or not the object shows; only the repaint depends on the
    // page shown.
    if (TLudoraObj* o = Found(lookup, e)) {
      o->SetEnabledState(true);
      objects.Repaint(o);
    }
  });
  t.Bind(Cmd::DisableObject, [&lookup, &objects](TActionEval& e) {
    if (TLudoraObj* o = Found(lookup, e)) {
      o->SetEnabledState(false);
      objects.Repaint(o);
    }
  });

  t.Bind(Cmd::GetObjectInfo, [&lookup](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    bool known = false;
    // The info type is trimmed first, so " Width " matches, and AnsiSameText ignores letter case.
    std::string value = InfoValue(*o, TrimView(e.param(2)), known);
    // An unknown type leaves the target variable unchanged and replaces the empty [LastError] set
    // by Found.
    if (!known) {
      e.vars().SetLastError(e.param(2) + "||" + ResourceText(kBadInfoType));
      return;
    }
    e.vars().SetVariable(e.param(3), value);
  });

  t.Bind(Cmd::MoveObject, [&lookup, &objects](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    // If either expression fails, the object stays where it is and [LastError] stays empty.
    std::optional<int> x = Coordinate(e.param(2)), y = Coordinate(e.param(3));
    if (!x || !y) return;
    QRect r = ObjectCommands::ScriptBounds(o);
    // Only the position changes; the size comes from ScriptBounds, so a line keeps the extent of
    // its end points.
    r.moveTo(*x, *y);
    objects.SetBounds(o, r);
  });
  t.Bind(Cmd::SizeObject, [&lookup, &objects](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    std::optional<int> w = Coordinate(e.param(2)), h = Coordinate(e.param(3));
    if (!w || !h) return;
    QRect r = ObjectCommands::ScriptBounds(o);
    // -1 keeps the current value, so SizeObject with -1 and 40 changes only the height; other
    // negative values are clamped to 0 by SetBounds.
    if (*w != -1) r.setWidth(*w);
    if (*h != -1) r.setHeight(*h);
    objects.SetBounds(o, r);
  });

  t.Bind(Cmd::ObjectToFront, [&lookup, &objects](TActionEval& e) {
    if (TLudoraObj* o = Found(lookup, e)) {
      o->raise();
      objects.Repaint(o);
    }
  });
  t.Bind(Cmd::ObjectToBack, [&lookup, &objects, &form](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    o->lower();
    // The master page's layer lies under every object of the page that shows it.
    TLudoraBackground* current = form.navigator().current();
    // The master page is lowered only when it is shown on the current page and is that page's
    // direct child, so it ends below the object just lowered.
    if (current && o->parentWidget() == current && current->ShowMasterPage() && current->MasterPage() &&
        current->MasterPage()->parentWidget() == current)
      current->MasterPage()->lower();
    objects.Repaint(o);
  });

  t.Bind(Cmd::FocusObject, [&lookup, &form](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    // An object of a custom window activates that window (when custom windows exist); a page
    // object the main window.
    QWidget* window = o->window();
    window->activateWindow();
    if (window != &form) form.activateWindow();
    // Focus is not given to a hidden or disabled object, although its window has already been
    // activated.
    if (!o->VisibleState() || !o->EnabledState()) return;
    // The inner control, when there is one, takes the focus instead of the object's own widget.
    QWidget* target = o->InnerControl();
    (target ? target : o)->setFocus(Qt::OtherFocusReason);
  });

  t.Bind(Cmd::RefreshObject, [&lookup](TActionEval& e) {
    if (TLudoraObj* o = Found(lookup, e)) o->RefreshFromScript();
  });

  // The window id of the object's inner control, or of the object: a native window made for it
  // alone when first asked (its ancestors and siblings stay as they are, so nothing else paints
  // differently); "0" for a timer.
  t.Bind(Cmd::GetObjectHandle, [&lookup](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    WId id = 0;
    // A timer keeps id 0 and gets no native window.
    if (o->ObjType() != objtype::kTimer) {
      QWidget* inner = o->InnerControl();
      id = OwnNativeWindow(inner ? inner : o);
    }
    e.vars().SetVariable(e.param(2), std::to_string(static_cast<unsigned long long>(id)));
  });

  t.Bind(Cmd::SetObjectFill, [&lookup, &objects](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    // Colour, pattern and transparency are each applied only when they parse, so an empty
    // parameter leaves that setting as it is.
    if (auto c = ParseColorArgument(e.param(2))) o->SetFillColor(*c);
    std::string_view pattern = TrimView(e.param(3));
    // The names Solid and Hollow are tried first; any other text goes through TruncatedNumber and
    // is used only within 0..kLastPatternTile.
    int p = AnsiSameText(pattern, "Solid") ? kPatternSolid
            : AnsiSameText(pattern, "Hollow") ? kPatternHollow
                                              : TruncatedNumber(pattern);
    if (p >= 0 && p <= kLastPatternTile) o->SetFillPattern(p);
    if (auto b = ReadBoolean(e.param(4))) o->SetTransparent(*b);
    objects.Repaint(o);
  });

  t.Bind(Cmd::SetObjectLine, [&lookup, &objects](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    if (auto c = ParseColorArgument(e.param(2))) o->SetLineColor(*c);
    const int width = TruncatedNumber(e.param(3));
    // Widths outside 0..100 are ignored and leave the current width.
    if (width >= 0 && width <= 100) o->SetLineWidth(width);
    const int style = TruncatedNumber(e.param(4));
    if (style >= ldpsSolid && style <= ldpsSunken) {
      o->SetLineStyle(style);
      // Runs after the width parameter was applied, so width 5 with a dash style ends at width 1.
      if (style >= ldpsDash && style <= ldpsDashDotDot) o->SetLineWidth(1);  // broken lines are thin
    }
    objects.Repaint(o);
  });

  t.Bind(Cmd::SetObjectFont, [&lookup, &objects](TActionEval& e) {
    TLudoraObj* o = Found(lookup, e);
    if (!o) return;
    // The colour goes through the property interface as a signed 32-bit value.
    if (auto c = ParseColorArgument(e.param(2))) o->SetProperty("Font.Color", PropValue::Int(static_cast<std::int32_t>(*c)));
    const std::string& family = e.param(3);
    const int size = TruncatedNumber(e.param(4));
    const std::string& style = e.param(5);
    const std::string& charset = Param(e, 6);
    // Once any of name, size, style or charset is given, style and charset are both written: an
    // empty style clears all four style bits, and an empty charset sets 1.
    if (!family.empty() || !style.empty() || !charset.empty() || size >= 1) {
      if (!family.empty()) o->SetProperty("Font.Name", PropValue::Text(family));
      if (size >= 1) o->SetProperty("Font.Size", PropValue::Int(size));
      int bits = 0;
      // Each word found in the style text adds its bit, so "BOLD,UNDERLINE" gives 5.
      if (AnsiFindText(style, "BOLD") != std::string_view::npos) bits |= 1;
      if (AnsiFindText(style, "ITALIC") != std::string_view::npos) bits |= 2;
      if (AnsiFindText(style, "UNDERLINE") != std::string_view::npos) bits |= 4;
      if (AnsiFindText(style, "STRIKEOUT") != std::string_view::npos) bits |= 8;
      o->SetProperty("Font.Style", PropValue::Int(bits));
      o->SetProperty("Font.Charset", PropValue::Int(ParseCharsetArgument(charset)));
    }
    // update() queues a repaint of the widget itself; Repaint then repaints the page area when the
    // object is shown.
    o->update();
    objects.Repaint(o);
  });

  // SetObjectCaption and SetObjectFileName: the kind's setter, or the error of a kind without
  // a caption or a file.
  auto bindTextSetter = [&](Cmd cmd, bool (TLudoraObj::*set)(const std::string&), int error) {
    // set and error are captured by value because they are bindTextSetter's parameters and are
    // gone once it returns.
    t.Bind(cmd, [&lookup, &objects, set, error](TActionEval& e) {
      TLudoraObj* o = Found(lookup, e);
      if (!o) return;
      // The setter returns false for a kind without that text; [LastError] then gets the resource
      // message and nothing is repainted.
      if (!(o->*set)(e.param(2))) {
        e.vars().SetLastError(ResourceText(error));
        return;
      }
      objects.Repaint(o);
    });
  };
  bindTextSetter(Cmd::SetObjectCaption, &TLudoraObj::SetCaptionText, kNoCaption);
  bindTextSetter(Cmd::SetObjectFileName, &TLudoraObj::SetFileNameText, kNoFileName);

  t.Bind(Cmd::ShowMenuItem, [&form](TActionEval& e) {
    // Each menu command passes a captureless lambda, which converts to the function pointer that
    // MenuItemCommand takes.
    MenuItemCommand(form, e, [](MenuItemAction& a) { a.setVisible(true); });
  });
  t.Bind(Cmd::HideMenuItem, [&form](TActionEval& e) {
    MenuItemCommand(form, e, [](MenuItemAction& a) { a.setVisible(false); });
  });
  t.Bind(Cmd::EnableMenuItem, [&form](TActionEval& e) {
    MenuItemCommand(form, e, [](MenuItemAction& a) { a.setEnabled(true); });
  });
  t.Bind(Cmd::DisableMenuItem, [&form](TActionEval& e) {
    MenuItemCommand(form, e, [](MenuItemAction& a) { a.setEnabled(false); });
  });

  // Kind commands no kind has taken: the lookup and its error, nothing on the object.
  BindKindCommandDefaults(t, lookup);
}

}  // namespace ludora
