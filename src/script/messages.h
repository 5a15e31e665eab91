// The engine's own French texts (cp1252), by resource id and by evaluator error code.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

// Resource texts used by the variable store and the object commands: 228, 229, 251, 252, 304,
// 322, 324 to 330, 341 to 343. "%s" marks the
// argument. Empty for an unknown id.
const char* ResourceText(int id);
// The text of id with its "%s" replaced by arg.
std::string FormatResource(int id, std::string_view arg);

// Evaluator error codes.
enum ScriptError {
  kErrQuotes = -1,
  kErrParamCount = -2,
  kErrLoopVariable = -3,
  kErrUnknownCommand = -4,
  kErrPageChangeRefused = -5,
  kErrUnknownPage = -6,
  kErrRestricted = -7,
  kErrUnknownLabel = -8,
  kErrUnknownSubroutine = -9,
  kErrMathSyntax = -10,
  kErrNoFile = -11,
  kErrNoFunction = -12,
  kErrBadKey = -13,
  kErrMissingBrace = -14,
  kErrBadOperator = -15,
  kErrMissingOperator = -16,
  kErrBadExpression = -17,
  kErrSinglePageTest = -18,
  kErrExitOutsideLoop = -19,
};

// The message of an evaluator error code; text is the name and number the count that some
// messages insert.
std::string ScriptErrorMessage(int code, std::string_view text, int number);

// "La commande X n'est pas disponible sur ce système." for a command this system cannot run.
std::string NotAvailableMessage(std::string_view command);

}  // namespace ludora
