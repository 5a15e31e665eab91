// The variable store: global and script-local variables (optionally typed), the built-in
// variables, the substitution of [Name] references, [LastError], and the back ends of the
// commands that save, load and clear variables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/ansi.h"
#include "script/datetime.h"
#include "script/varname.h"

namespace ludora {

class ScriptEngine;

// Variable types.
enum VarType : std::uint8_t {
  kVarUndefined = 0, kVarString = 1, kVarInteger = 2, kVarCurrency = 3,
  kVarDecimal = 4, kVarBoolean = 5, kVarDate = 6,
};
// "Undefined", "String", ... for a type byte; the debugger letter U S I C P B D.
const char* VarTypeName(int type);
char VarTypeLetter(int type);
// Type byte of a type name (without regard to case, trimmed), or -1.
int VarTypeFromName(std::string_view name);

// True words "True", "T", "Yes", "Checked", "OK", "1"; false words "False", "F", "No",
// "UnChecked", "Cancel", "0" (without regard to case).
bool IsTrueWord(std::string_view s);
bool IsFalseWord(std::string_view s);
// A text counts as true when its part before the first "+" is a true word.
bool IsTrueText(std::string_view s);

struct TGenericVarInfo {
  std::uint8_t type = 0;
  std::string format;
};

struct VarEntry {
  std::string name;  // the letter case of the first assignment
  mutable std::string value;
  mutable std::unique_ptr<TGenericVarInfo> info;  // null: untyped
  std::uint64_t seq = 0;                          // creation order
  int type() const { return info ? info->type : 0; }
};

// A hashed list of variables with case-insensitive names.
class TVarStringList {
 public:
  const VarEntry* Find(std::string_view name) const {
    auto it = set_.find(name);
    return it == set_.end() ? nullptr : &*it;
  }
  const VarEntry& Add(std::string_view name, std::string value);
  void Remove(std::string_view name);
  // Entries in creation order.
  std::vector<const VarEntry*> InOrder() const;
  // Every entry, in no particular order.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& e : set_) f(e);
  }
  std::size_t size() const { return set_.size(); }
  void Clear() { set_.clear(); }

  bool conversionFailed = false;  // set by the last typed assignment

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return static_cast<std::size_t>(AnsiCaseHash(s)); }
    std::size_t operator()(const VarEntry& e) const { return (*this)(e.name); }
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(const VarEntry& a, const VarEntry& b) const { return AnsiSameText(a.name, b.name); }
    bool operator()(const VarEntry& a, std::string_view b) const { return AnsiSameText(a.name, b); }
    bool operator()(std::string_view a, const VarEntry& b) const { return AnsiSameText(a, b.name); }
  };
  std::unordered_set<VarEntry, Hash, Eq> set_;
  std::uint64_t nextSeq_ = 0;
};

// Rows of the built-in table.
inline constexpr int kBuiltinCount = 66;
enum Builtin {
  kBiPageTitle = 0, kBiPageNumber, kBiP, kBiTime, kBiTime24, kBiHour, kBiMinute, kBiSecond,
  kBiDateShort, kBiDateLong, kBiMonth, kBiMonthNum, kBiDay, kBiDayNum, kBiYear, kBiClipboard,
  kBiWindowLeft, kBiWindowTop, kBiWindowWidth, kBiWindowHeight, kBiWindowState, kBiPubWidth,
  kBiPubHeight, kBiPubTitle, kBiMailServer, kBiCDRomDrive, kBiCommandLine, kBiCurrentDir,
  kBiNetworkDrive, kBiPubAuthor, kBiPubColors, kBiPubDir, kBiPubDrive, kBiScreenColors,
  kBiScreenHeight, kBiScreenWidth, kBiSystemDir, kBiTempDir, kBiUserName, kBiWinHandle,
  kBiWindowsDir, kBiWindowsPlatform, kBiWindowsVer, kBiClientWidth, kBiClientHeight, kBiLDMode,
  kBiSelf, kBiSystemLanguage, kBiHDSerialNum, kBiLudoraVersion, kBiEmbedded, kBiMyDocuments,
  kBiProgramFiles, kBiLDType, kBiWindowOrder, kBiFocusedObject, kBiAppTitle, kBiSystemLanguageExt,
  kBiPubVersion, kBiPageNumberLeft, kBiPageNumberRight, kBiPageNumberOffset, kBiPageCount,
  kBiDecimalSymbol, kBiPubLeft, kBiPubTop,
};
struct BuiltinVariable {
  const char* name;
  bool writable;
};
const BuiltinVariable* BuiltinVariables();  // 66 rows in table order
int FindBuiltinVariable(std::string_view name);  // row, or -1

struct ArrayInfo {
  int lowest = 0, highest = 0, count = 0;
};

class Vars {
 public:
  explicit Vars(ScriptEngine& engine);
  ~Vars();

  // Substitution of [...] references. emptyAsZero: a missing or empty reference gives "0";
  // keepOuterName: each top-level reference gives its own name, references inside it
  // substituted.
  std::string ExpandText(std::string_view text, bool emptyAsZero = false, bool keepOuterName = false);
  void ExpandTextTo(std::string& out, std::string_view text, bool emptyAsZero, bool keepOuterName);
  // ExpandText(NormalizeVariableName(text), false, true): "x", "[x]" and "[X]" all give x.
  std::string ResolveVariableName(std::string_view text);
  std::string GetVariableValue(std::string_view name);
  void SetVariable(std::string_view name, std::string_view value);
  bool DefineVariable(std::string_view name, std::string_view typeName, std::string_view format, bool isLocal);
  int GetVariableType(std::string_view name);
  ArrayInfo GetArrayInfo(std::string_view prefix);
  void SetLastError(std::string_view text) { SetVariable("[LastError]", text); }
  // The same without the error box (the player already told the reader in a box of its own).
  void SetLastErrorWithoutBox(std::string_view text);
  void FormatError(int resourceId, std::string_view arg);
  void SaveVariables(std::string_view fileName);
  void LoadVariables(std::string_view fileName);
  void ClearVariables(std::string_view list);
  // Empties the global and the current local list (publication replaced in place).
  void ClearAll();

  std::unique_ptr<TVarStringList> EnterLocalScope();
  void LeaveLocalScope(std::unique_ptr<TVarStringList> saved);

  TVarStringList& global() { return global_; }
  TVarStringList* local() { return local_.get(); }

  // The value of a name without brackets (local, global, built-in, "#code"); now: the clock
  // reading of the current pass (read on first use).
  bool Lookup(std::string_view name, std::string& out);
  // A built-in's current value.
  std::string ReadBuiltin(int index);

  // The typed conversion of a value being stored; false (with the failure message id) when it
  // fails. now: for two-digit and missing years of dates.
  bool ConvertTyped(int type, std::string_view format, std::string_view value, std::string& out, int& messageId);
  // The default value of a type ("0", "0.00", "False", ...).
  std::string TypeDefault(int type, std::string_view format);

 private:
  struct Pass;
  void ExpandInto(std::string& out, std::string_view text, bool emptyAsZero, bool keepOuterName, Pass& pass);
  void Resolve(std::string_view name, bool emptyAsZero, Pass& pass, std::string& out);
  // The variable text names, resolved; buffer holds it when it had to be built.
  std::string_view ResolveName(std::string_view text, std::string& buffer);
  // value: the stored text, which the host sees without a copy.
  void Notify(std::string_view name, const std::string& value);
  void Announce(int op, const VarEntry& e, bool local);

  ScriptEngine& engine_;
  TVarStringList global_;
  std::unique_ptr<TVarStringList> local_;
  bool withoutBox_ = false;  // SetLastErrorWithoutBox in progress
};

}  // namespace ludora
