// dump: the publication text of a packed publication in readable form.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "startup/container.h"
#include "tools/core/tool.h"

namespace ludora::tool {
namespace {

// Prints one prefixed line on stderr and gives exit status 1.
int Failure(const std::string& message) {
  std::fprintf(stderr, "ludora-tool dump: %s\n", message.c_str());
  return 1;
}

// Publication strings are ANSI and are converted to UTF-8 for stdout.
void Out(std::string_view ansi) { std::fputs(AnsiToUtf8(ansi).c_str(), stdout); }

// Two spaces per level. From level 25 on, the indent is a fixed 48 spaces plus the level, so depth
// 30 gives 48 spaces and then "(30) ".
std::string Indent(std::size_t depth) {
  // Very deep nesting is shown with its level instead of a wall of blanks.
  if (depth > 24) return std::string(48, ' ') + "(" + std::to_string(depth) + ") ";
  return std::string(depth * 2, ' ');
}

// A text value: on its line when it has one line, else each line below it.
void Value(std::size_t depth, std::string_view name, std::string_view text) {
  // With no CRLF in the text, the value goes on one NAME=value line.
  if (text.find("\r\n") == std::string_view::npos) {
    Out(Indent(depth) + std::string(name) + "=" + std::string(text) + "\n");
    return;
  }
  Out(Indent(depth) + std::string(name) + ":\n");
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = text.find("\r\n", from);
    // On the last piece p is npos, so p - from is huge and substr takes the rest. A text "a\r\nb"
    // at depth 1 prints "  NAME:", "    | a", "    | b", and a trailing CRLF adds an empty "| "
    // line.
    Out(Indent(depth + 1) + "| " + std::string(text.substr(from, p - from)) + "\n");
    if (p == std::string_view::npos) break;
    from = p + 2;
  }
}
void Value(std::size_t depth, std::string_view name, long long v) {
  Out(Indent(depth) + std::string(name) + "=" + std::to_string(v) + "\n");
}
void Flag(std::size_t depth, std::string_view name, bool v) {
  // Booleans are written as True or False.
  Out(Indent(depth) + std::string(name) + "=" + (v ? "True" : "False") + "\n");
}

// Every setting is printed in a fixed order except EMBEDDEDFILES, which appears only when it is
// non-empty.
void DumpSettings(const PublicationSettings& s) {
  Out("Settings\n");
  const std::size_t d = 1;
  Value(d, "TITLE", s.title);
  Value(d, "AUTHOR", s.author);
  Value(d, "BUILD", s.build);
  Value(d, "PUBVERSION", s.pubVersion);
  Value(d, "SCREENWIDTH", s.screenWidth);
  Value(d, "SCREENHEIGHT", s.screenHeight);
  Value(d, "SCREENCOLORS", s.screenColors);
  Value(d, "WINDOWSTYLE", s.windowStyle);
  Value(d, "WINDOWORDER", s.windowOrder);
  Value(d, "WINDOWPROPS", s.windowProps);
  Value(d, "WINDOWPOS", s.windowPos);
  Value(d, "WINDOWREGKEY", s.windowRegKey);
  Value(d, "MINPUBWIDTH", s.minPubWidth);
  Value(d, "MINPUBHEIGHT", s.minPubHeight);
  Flag(d, "SCREENAUTOSIZE", s.screenAutoSize);
  Value(d, "BKNDCOLOR", s.bkndColor);
  Value(d, "SHAPEFILE", s.shapeFile);
  Value(d, "SHAPETRANSCOLOR", s.shapeTransColor);
  Value(d, "BIDIMODE", s.biDiMode);
  Flag(d, "ALLOWESC", s.allowEsc);
  Flag(d, "ALLOWPAGEUPDN", s.allowPageUpDn);
  Flag(d, "AUTORETURN", s.autoReturn);
  Value(d, "RETURNTIME", s.returnTime);
  Flag(d, "MOUSEEXIT", s.mouseExit);
  Flag(d, "SHOWERRORS", s.showErrors);
  Flag(d, "SHOWMARQUEE", s.showMarquee);
  Flag(d, "BYPASSPRINTDLG", s.bypassPrintDlg);
  Flag(d, "USEUPDATETIMER", s.useUpdateTimer);
  Flag(d, "NOCTRLALTDEL", s.noCtrlAltDel);
  Flag(d, "NOPRINTSCRN", s.noPrintScrn);
  Value(d, "EXITPASSWORD", s.exitPassword);
  Value(d, "STARTPASSWORD", s.startPassword);
  Value(d, "APPCURSOR", s.appCursor);
  Value(d, "HOTSPOTCURSOR", s.hotSpotCursor);
  Value(d, "DRAGCURSOR", s.dragCursor);
  Value(d, "BUSYCURSOR", s.busyCursor);
  Value(d, "HELPFILE", s.helpFile);
  Value(d, "ALERTBOXIMAGE", s.alertBoxImage);
  Value(d, "MSGBOXIMAGE", s.msgBoxImage);
  Value(d, "EXITBOXIMAGE", s.exitBoxImage);
  Value(d, "CUSTOMFONTNAME", s.customFontName);
  Value(d, "CUSTOMFONTSIZE", s.customFontSize);
  Value(d, "CUSTOMFONTSTYLE", s.customFontStyle);
  Value(d, "CUSTOMCHARSET", s.customCharset);
  Value(d, "LINKCOLOR", s.linkColor);
  Value(d, "CACHESIZE", s.cacheSize);
  Value(d, "EXTRACTOP", s.extractOp);
  Value(d, "EXTRACTDIR", s.extractDir);
  if (!s.embeddedFiles.empty()) Value(d, "EMBEDDEDFILES", s.embeddedFiles);
  Value(d, "STARTUPACTION", s.startupAction);
  Value(d, "SHUTDOWNACTION", s.shutdownAction);
  Value(d, "ACTIVATEACTION", s.activateAction);
  Value(d, "DEACTIVATEACTION", s.deactivateAction);
  Value(d, "PAGECHANGEACTION", s.pageChangeAction);
  Value(d, "RETURNACTION", s.returnAction);
  Value(d, "SUBROUTINEACTION", s.subroutineAction);
  // Only language strings that differ from their defaults are listed. The rest are counted into
  // one summary line, printed only when the count is non-zero.
  int defaults = 0;
  for (int i = 0; i < kLangStringCount; ++i) {
    if (s.Lang(i) == DefaultLangString(i)) ++defaults;
    else Value(d, LangStringName(i), s.Lang(i));
  }
  if (defaults) Out(Indent(d) + "(" + std::to_string(defaults) + " language strings with their default texts)\n");
}

// Values at their defaults are left out: a caption equal to the name, a state of exactly
// visible|enabled, a zero shortcut, and empty text fields.
void DumpMenu(std::string_view title, const MenuTree& tree) {
  Out(std::string(title) + "\n");
  ForEachMenuItem(tree.items, [](const MenuItem& m, std::size_t depth) {
    Out(Indent(depth + 1) + "MENUNAME=" + m.name + "\n");
    // Each item's fields sit one level deeper than its MENUNAME line.
    const std::size_t d = depth + 2;
    if (m.caption != m.name) Value(d, "MENUTEXT", m.caption);
    if (m.state != (kMenuVisible | kMenuEnabled)) Value(d, "MENUSTATE", m.state);
    if (m.shortcut) Value(d, "MENUKEY", m.shortcut);
    if (!m.varName.empty()) Value(d, "MENUVAR", m.varName);
    if (!m.image.empty()) Value(d, "MENUIMAGE", m.image);
    if (!m.action.empty()) Value(d, "MENUACTION", m.action);
    return true;
  });
}

// The depth is base + 2*level, so a member's lines fall under the "Members" line of its holder.
// With base 1: the object at 1, its properties and "Members" at 2, a member at 3, the member's
// properties at 4.
void DumpObjects(const std::vector<std::unique_ptr<ObjectDesc>>& objects, std::size_t baseDepth) {
  ForEachObjectDesc(objects, [baseDepth](const ObjectDesc& o, std::size_t level) {
    // Members are listed under their holder's "Members" line.
    const std::size_t depth = baseDepth + 2 * level;
    Out(Indent(depth) + std::string(o.className()) + " (" + std::to_string(o.type) + ")\n");
    for (const auto& [name, v] : o.props) {
      switch (v.kind) {
        case PropValue::Kind::kInt: Value(depth + 1, name, v.i); break;
        // A boolean property keeps its value in the integer field, and any non-zero value means
        // true.
        case PropValue::Kind::kBool: Flag(depth + 1, name, v.i != 0); break;
        case PropValue::Kind::kText: Value(depth + 1, name, v.s); break;
      }
    }
    if (!o.children.empty()) Out(Indent(depth + 1) + "Members\n");
    return true;
  });
}

// Page 0 is labelled as the master page. Gradient values appear only for background style 1, and
// the wallpaper style only when there is a wallpaper file.
void DumpPage(std::size_t index, const PageDesc& p) {
  Out("Page " + std::to_string(index) + (index == 0 ? " (master page)" : "") + ": " + p.name + "\n");
  const std::size_t d = 1;
  Flag(d, "ShowMasterPage", p.showMasterPage);
  Value(d, "BackgroundStyle", p.backgroundStyle);
  Value(d, "Color", p.color);
  if (p.backgroundStyle == 1) {
    Value(d, "GradientColor1", p.gradientColor1);
    Value(d, "GradientColor2", p.gradientColor2);
    Value(d, "GradientAngle", p.gradientAngle);
  }
  if (!p.wallpaperFile.empty()) {
    Value(d, "WallpaperFile", p.wallpaperFile);
    Value(d, "WallpaperStyle", p.wallpaperStyle);
  }
  if (!p.effect.empty()) Value(d, "Effect", p.effect);
  if (!p.effectOptions.empty()) Value(d, "EffectOptions", p.effectOptions);
  // The palette's contents are not printed, only a note that it exists.
  if (!p.palette.empty()) Out(Indent(d) + "(palette of 256 entries)\n");
  if (!p.enterAction.empty()) Value(d, "EnterAction", p.enterAction);
  if (!p.exitAction.empty()) Value(d, "ExitAction", p.exitAction);
  DumpObjects(p.objects, d);
}

}  // namespace

// --pages may appear anywhere among the arguments. A second file name is a usage error.
int Dump(const Args& args) {
  bool pagesOnly = false;
  std::string file;
  for (const auto& a : args) {
    if (a == "--pages") pagesOnly = true;
    else if (file.empty()) file = a;
    else return Failure("usage: dump [--pages] FILE");
  }
  if (file.empty()) return Failure("usage: dump [--pages] FILE");

  Container c;
  Publication pub;
  ReadResult r;
  // LoadPublication has already printed its own reason on failure, so this returns 1 with nothing
  // more.
  if (!LoadPublication("dump", file, c, pub, r)) return 1;

  if (pagesOnly) {
    // With --pages, each line is the index, a tab, and the page name.
    for (std::size_t i = 0; i < pub.pages.size(); ++i) Out(std::to_string(i) + "\t" + pub.pages[i].name + "\n");
  } else {
    DumpSettings(pub.settings);
    if (pub.mainMenu) DumpMenu("Main menu", *pub.mainMenu);
    if (pub.trayMenu) DumpMenu("Tray menu", *pub.trayMenu);
    for (std::size_t i = 0; i < pub.pages.size(); ++i) DumpPage(i, pub.pages[i]);
  }
  // Flushing stdout first means a dump ending on a terminal comes before the error line that
  // follows on stderr.
  std::fflush(stdout);
  // A text that was rejected is still dumped as far as it was read, and then the run fails with
  // status 1.
  if (!r.loaded) return Failure(file + ": the publication text was not accepted: " + r.error);
  return 0;
}

}  // namespace ludora::tool
