// reference: the publication format's reference pages, written from the tables the player reads
// the format with (the key tables, the object kinds and their key rules, the command table and
// its option words, the built-in variables, the French texts). docs/reference/ holds them; a
// test regenerates them and compares, so that they follow the code.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pages/objectrules.h"
#include "pages/objecttypes.h"
#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "script/commands.h"
#include "script/errorcodes.h"
#include "script/messages.h"
#include "script/options.h"
#include "script/vars.h"
#include "startup/settings.h"
#include "tools/core/tool.h"

namespace fs = std::filesystem;

namespace ludora::tool {
namespace {

constexpr const char* kUsage = "usage: reference FOLDER   (writes the format's reference pages there)";

std::string Header(const std::string& title) {
  return "<!-- Written by `ludora-tool reference docs/reference` from the player's own tables: do not edit. -->\n\n# " +
         title + "\n\n";
}

const char* TypeName(KeyType t) {
  switch (t) {
    case KeyType::kMarker: return "marker";
    case KeyType::kText: return "text";
    case KeyType::kInteger: return "integer";
    case KeyType::kBoolean: return "boolean";
  }
  return "";
}

// A text of the player (cp1252) for a table cell.
std::string Cell(std::string_view text) {
  std::string out;
  for (char c : AnsiToUtf8(text)) {
    if (c == '\r') out += "\xE2\x8F\x8E";  // the line break the text holds, shown
    else if (c == '|') out += "\\|";
    else out += c;
  }
  return out;
}

std::string KeyTableText(std::span<const KeyDef> defs) {
  std::string t = "| Key | Type | Number |\n|---|---|---|\n";
  for (const KeyDef& d : defs)
    t += "| `" + std::string(d.key) + "` | " + TypeName(d.type) + " | " + std::to_string(d.number) + " |\n";
  return t;
}

std::string KeyName(int number) {
  for (const KeyDef& d : ObjectKeyDefs())
    if (d.number == number) return std::string(d.key);
  return std::to_string(number);
}

std::string RuleText(const ObjectKeyRule& r) {
  switch (r.rule) {
    case PropRule::kString: return "text";
    case PropRule::kFile: return "file name (packed, or beside the publication)";
    case PropRule::kScript: return "script (lines separated by \xC2\xB6)";
    case PropRule::kVarName: return "variable name (brackets added)";
    case PropRule::kInt: return "integer";
    case PropRule::kShortcut: return "shortcut (low 16 bits)";
    case PropRule::kBool: return "Yes / No";
    case PropRule::kIntRange: return "integer " + std::to_string(r.min) + " to " + std::to_string(r.max) + " (others ignored)";
    case PropRule::kIntAtLeast: return "integer (below " + std::to_string(r.min) + " becomes " + std::to_string(r.min) + ")";
    case PropRule::kIntIsOne: return "integer (true when 1)";
    case PropRule::kBoolNot: return "Yes / No (the property takes the opposite)";
    case PropRule::kIntBit: return "integer (bit 0x" + [&] {
      char b[16];
      std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(r.min));
      return std::string(b);
    }() + ")";
    case PropRule::kEditPassword: return "Yes / No (Yes: every character shows as *)";
    case PropRule::kEditNumber: return "Yes / No (Yes: digits only)";
    case PropRule::kPosX: return "integer (from the page area's left at page level, the holder's inside a block)";
    case PropRule::kPosY: return "integer (from the page area's top at page level, the holder's inside a block)";
    case PropRule::kLinePoint: return "integer (end point; Y2= applies the four)";
  }
  return "";
}

std::string ObjectsPage() {
  std::string t = Header("Object kinds");
  t += "Each object of a page starts with `OBJECTTYPE=` and the number of its kind; its keys follow until the next "
       "`OBJECTTYPE=`, `NEWPAGE=` or block line. A number that is no kind makes nothing, and the keys after it change "
       "the object before it (`ludora-tool check` reports it).\n\n";
  t += "| Number | Class | Kind |\n|---|---|---|\n";
  for (const ObjectTypeInfo& o : ObjectTypes())
    t += "| " + std::to_string(o.number) + " | `" + std::string(o.className) + "` | " + std::string(o.kind) + " |\n";
  t += "\n## Keys of every kind\n\n| Key | Number | Property | Value |\n|---|---|---|---|\n";
  t += "| `OBJECTTYPE=` | " + std::to_string(objkey::kObjectType) + " | | starts an object |\n";
  t += "| `GROUPBEGIN`, `GROUPEND` | 29, 30 | | the members of a group (kind 20) |\n";
  t += "| `CONTAINERBEGIN`, `CONTAINEREND` | 108, 109 | | the members of a container (kind 21) |\n";
  for (const ObjectKeyRule& r : ObjectKeyRules())
    if (r.kinds == kAllObjectKinds)
      t += "| `" + KeyName(r.key) + "` | " + std::to_string(r.key) + " | `" + std::string(r.property) + "` | " + RuleText(r) + " |\n";
  for (const ObjectTypeInfo& o : ObjectTypes()) {
    std::string rows;
    for (const ObjectKeyRule& r : ObjectKeyRules())
      if (r.kinds != kAllObjectKinds && (r.kinds & (1u << o.number)))
        rows += "| `" + KeyName(r.key) + "` | " + std::to_string(r.key) + " | `" + std::string(r.property) + "` | " + RuleText(r) + " |\n";
    t += "\n## " + std::to_string(o.number) + " " + std::string(o.kind) + " (`" + std::string(o.className) + "`)\n\n";
    t += rows.empty() ? std::string("Only the keys of every kind.\n")
                      : "| Key | Number | Property | Value |\n|---|---|---|---|\n" + rows;
  }
  std::string unused;
  for (const KeyDef& d : ObjectKeyDefs()) {
    bool used = d.number == objkey::kObjectType || d.type == KeyType::kMarker;
    for (const ObjectKeyRule& r : ObjectKeyRules()) used = used || r.key == d.number;
    if (!used) unused += (unused.empty() ? "" : ", ") + ("`" + std::string(d.key) + "`");
  }
  if (!unused.empty()) t += "\nRecognised, taken by no kind: " + unused + ".\n";
  return t;
}

std::string KeysPage() {
  std::string t = Header("Keys of the publication and of its pages");
  t += "Every line of the publication text is `KEY=value` (or a marker alone). Integers are decimal (colours "
       "included, see [colours](../colours.md)); booleans are true when the value is `Yes`; scripts and other texts keep "
       "their lines on one line with the byte \xC2\xB6 between them (the source form `RUNTIME.SRC` writes them on "
       "indented lines). A key the player does not know is skipped (`ludora-tool check` reports it).\n\n";
  t += "## Publication settings, menus\n\nBefore the first page.\n\n" + KeyTableText(PublicationKeyDefs());
  t += "\n## Pages\n\n`NEWPAGE=` starts a page (the name), `MASTERPAGE` the master page; the keys after it set that "
       "page.\n\n" + KeyTableText(PageKeyDefs());
  t += "\n## Objects\n\nSee [object kinds](objects.md).\n";
  return t;
}

const char* KindName(ParamKind k) {
  switch (k) {
    case ParamKind::Text: return "Text";
    case ParamKind::Message: return "Message";
    case ParamKind::Number: return "Number";
    case ParamKind::Mixed: return "Mixed";
    case ParamKind::FileName: return "FileName";
    case ParamKind::Variable: return "Variable";
    case ParamKind::DataFile: return "DataFile";
    case ParamKind::Object: return "Object";
    case ParamKind::MenuItem: return "MenuItem";
    case ParamKind::None: break;
  }
  return "";
}

const char* AreaName(CommandArea a) {
  switch (a) {
    case CommandArea::Flow: return "flow";
    case CommandArea::Variables: return "variables";
    case CommandArea::Strings: return "strings";
    case CommandArea::Dates: return "dates";
    case CommandArea::Files: return "files";
    case CommandArea::Registry: return "registry";
    case CommandArea::System: return "system";
    case CommandArea::Functions: return "functions";
    case CommandArea::Navigation: return "navigation";
    case CommandArea::Dialogs: return "dialogs";
    case CommandArea::Applications: return "applications";
    case CommandArea::Kinds: return "objects of one kind";
    case CommandArea::Objects: return "objects";
    case CommandArea::Printing: return "printing";
    case CommandArea::Windows: return "windows";
    case CommandArea::Internet: return "Internet";
    case CommandArea::Search: return "search";
    case CommandArea::Media: return "media";
    case CommandArea::PopUps: return "pop-ups";
    case CommandArea::Mover: return "object mover";
  }
  return "";
}

std::string CommandsPage() {
  std::string t = Header("Commands");
  t += "A script has one command a line: the command word, then its parameters, each in double quotes "
       "(`GotoPage \"Accueil\"`). Command words are compared without regard to case. Parameters in brackets may be "
       "left out. Kinds of parameters: Text (variables replaced), Message (a text shown to the reader), Number (an "
       "arithmetic expression), Mixed, FileName (a file of the publication), Variable (a variable's name, "
       "`[Name]`), DataFile, Object (an object's name), MenuItem.\n\n"
       "Flags: *page change* (refused where pages may not change), *restricted* (refused in a script that a web "
       "page started), *opens a block* (`If`, `While`, `Loop`). Option words are found anywhere in their parameter "
       "without regard to case, but for a *whole* options parameter, which is one word (`ludora-tool check` reports "
       "words a command does not know).\n\n";
  t += "| # | Command | Parameters | Area | Flags | Options |\n|---|---|---|---|---|---|\n";
  CommandTable table;
  const BuiltinCommandRow* rows = BuiltinCommandRows();
  for (int i = 0; i < kBuiltinCommandCount; ++i) {
    const CommandRecord& r = table.builtin(static_cast<Cmd>(i));
    std::string params;
    for (int p = 0; p < r.maxParams; ++p) {
      std::string kind = KindName(r.kinds[p]);
      if (p >= r.minParams) kind = "[" + kind + "]";
      params += (p ? ", " : "") + kind;
    }
    if (r.Has(cmdflag::AnyCount)) params += ", ...";
    std::string flags;
    auto flag = [&](CommandFlags f, const char* name) {
      if (r.Has(f)) flags += (flags.empty() ? "" : ", ") + std::string(name);
    };
    flag(cmdflag::PageChange, "page change");
    flag(cmdflag::Restricted, "restricted");
    flag(cmdflag::OpensIf | cmdflag::OpensWhile | cmdflag::OpensLoop, "opens a block");
    std::string options;
    if (const CommandOptions* o = FindCommandOptions(static_cast<Cmd>(i))) {
      options = "parameter " + std::to_string(o->param) + (o->match == OptionMatch::Whole ? " (whole): " : ": ");
      bool first = true;
      for (std::string_view w : OptionWords(*o)) {
        options += (first ? "`" : ", `") + std::string(w) + "`";
        first = false;
      }
    }
    t += "| " + std::to_string(i) + " | `" + rows[i].name + "` | " + params + " | " + AreaName(r.area) + " | " + flags +
         " | " + options + " |\n";
  }
  t += "\nBlocks end with `Else`, `Endif`, `EndWhile`, `EndLoop`; a line beginning with `:` is a label, one beginning "
       "with `.` a comment. Plug-ins add commands of their own.\n";
  return t;
}

std::string VariablesPage() {
  std::string t = Header("Built-in variables");
  t += "Variables are names in square brackets, `[Name]`, matched without regard to case, replaced in every "
       "parameter and every text shown. These are the player's own; a script may change only those marked "
       "writable. `[#34]` stands for the character of that code.\n\n| Variable | Writable |\n|---|---|\n";
  const BuiltinVariable* vars = BuiltinVariables();
  for (int i = 0; i < kBuiltinCount; ++i)
    t += "| `[" + std::string(vars[i].name) + "]` | " + (vars[i].writable ? "yes" : "no") + " |\n";
  return t;
}

std::string ErrorsPage() {
  std::string t = Header("Error texts");
  t += "The player's messages are French, as the original's. A script error goes to `[LastError]` with the command "
       "word in front, and to a box when `SHOWERRORS=Yes`; it ends the script run. \xE2\x8F\x8E marks a line break "
       "of the text; *X* stands for the name the message quotes, *N* for a count.\n\n";
  t += "## Script errors\n\n| Code | Text |\n|---|---|\n";
  for (int code = -1;; --code) {
    std::string text = ScriptErrorMessage(code, "X", 0);
    if (text == ScriptErrorMessage(-1000, "X", 0)) break;
    // The count some messages insert.
    const std::size_t zero = text.find(" 0 ");
    if (zero != std::string::npos) text.replace(zero, 3, " N ");
    t += "| " + std::to_string(code) + " | " + Cell(text) + " |\n";
  }
  t += "| other | " + Cell(ScriptErrorMessage(-1000, "X", 0)) + " |\n";
  t += "\n## Errors of files and of the system\n\nWhat file, registry and system commands put in `[LastError]`, by "
       "the error's number.\n\n| Number | Text |\n|---|---|\n";
  const std::string unknown = ErrorCodeText(999999);
  const std::string unknownStem = unknown.substr(0, unknown.find("999999"));
  for (int code = 1; code <= 20000; ++code) {
    const std::string text = ErrorCodeText(code);
    if (!text.starts_with(unknownStem)) t += "| " + std::to_string(code) + " | " + Cell(text) + " |\n";
  }
  t += "| other | " + Cell(unknownStem) + "*N* |\n";
  t += "\n## Other texts of the commands\n\n| Resource | Text |\n|---|---|\n";
  for (int id = 1; id < 1000; ++id) {
    const char* text = ResourceText(id);
    if (!*text) text = DataResourceText(id);
    if (*text) t += "| " + std::to_string(id) + " | " + Cell(text) + " |\n";
  }
  t += "\nA command this system cannot carry out: " + Cell(NotAvailableMessage("X")) + "\n";
  return t;
}

}  // namespace

int Reference(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "ludora-tool reference: %s\n", kUsage);
    return 2;
  }
  const fs::path folder = args[0];
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::pair<const char*, std::string> pages[] = {
      {"keys.md", KeysPage()},         {"objects.md", ObjectsPage()}, {"commands.md", CommandsPage()},
      {"variables.md", VariablesPage()}, {"errors.md", ErrorsPage()},
  };
  for (const auto& [name, text] : pages) {
    const fs::path path = folder / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "ludora-tool reference: cannot write %s\n", path.string().c_str());
      return 1;
    }
    std::printf("wrote %s\n", path.string().c_str());
  }
  return 0;
}

}  // namespace ludora::tool
