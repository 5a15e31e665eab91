/*
 * Maps resource ids and evaluator error codes to the engine's fixed French message texts, whose
 * non-ASCII letters are written as byte escapes. ResourceText is the lookup table. FormatResource
 * builds on it by putting a single argument in place of "%s". ScriptErrorMessage and
 * NotAvailableMessage build their messages from the caller's name or count.
 */
#include "script/messages.h"

#include <string>

namespace ludora {

// Unknown ids fall to the default and give an empty string rather than null, so FormatResource and
// other callers can always build a std::string from the result.
const char* ResourceText(int id) {
  switch (id) {
    case 228: return "Inconnu(e)";
    case 229: return "Impossible de modifier la valeur d'une variable globale en lecture seule";
    case 251: return "Cet objet n'existe pas.";
    case 252: return "Ce n'est pas un type d'information valide sur un objet.";
    case 304: return "Le chemin n'existe pas.";
    case 341: return "L'objet n'est pas accompagn\xE9 d'un intitul\xE9.";
    case 342: return "L'objet n'a pas de nom de fichier.";
    case 343: return "Cet item de menu n'existe pas.";
    // Several literals are split right after an escape such as \xE9 because the next letter (b, c,
    // e or f) is a hex digit and would otherwise be read as part of the escape.
    case 322: return "Impossible d'initialiser le d\xE9" "bogueur.";
    case 324: return "\"%s\" n'est pas une valeur valide pour un nombre entier.";
    case 325: return "\"%s\" n'est pas une valeur mon\xE9taire valide.";
    case 326: return "\"%s\" n'est pas une valeur valide pour un nombre d\xE9" "cimal.";
    case 327: return "\"%s\" n'est pas une valeur bool\xE9" "enne valide.";
    case 328: return "\"%s\" n'est pas une valeur valide pour une date.";
    case 329: return "Impossible de changer le type de la variable globale \"%s\".";
    case 330: return "\"%s\" n'est pas un type de variable valide.";
    default: return "";
  }
}

// Only the first "%s" is replaced, and arg is not scanned again. A text without the marker comes
// back unchanged, and an unknown id comes back empty. E.g. id 324 with arg "12a" gives a message
// that starts with "\"12a\"".
std::string FormatResource(int id, std::string_view arg) {
  std::string s = ResourceText(id);
  auto p = s.find("%s");
  if (p != std::string::npos) s.replace(p, 2, arg);
  return s;
}

// text and number are used only by the codes whose messages insert them: -2 uses number, -7 and
// -15 insert text bare, and -6, -11 and -12 quote it. Any code not listed, positive ones included,
// gives the generic syntax-error text.
std::string ScriptErrorMessage(int code, std::string_view text, int number) {
  // Builds the name in double quotes followed by the tail; each tail starts with \r, so the quoted
  // name stands on its own line (followed by two breaks for the missing-file message).
  auto q = [&](std::string_view tail) { return "\"" + std::string(text) + "\"" + std::string(tail); };
  switch (code) {
    case -1: return "Il manque des guillemets dans cette expression.";
    case -2: return "Cette action n\xE9" "cessite " + std::to_string(number) + " param\xE8tre(s).";
    case -3: return "La commande de boucle requiert une variable.";
    case -4: return "Je ne comprends pas cette commande !";
    case -5: return "Les actions de changement de page ne sont pas autoris\xE9" "es ici.";
    case -6: return q("\rCette page n'existe pas.");
    case -7: return "L'action " + std::string(text) + " ne peut pas provenir d'un lien de Navigateur Web.";
    case -8: return "La commande fait r\xE9" "f\xE9rence \xE0 une \xE9tiquette qui n'existe pas.";
    case -9: return "La commande fait r\xE9" "f\xE9rence \xE0 un sous-programme qui n'existe pas.";
    case -10: return "Cette \xE9quation math\xE9matique contient une erreur de syntaxe.";
    case -11: return q("\r\rCe fichier n'existe pas !");
    case -12: return q("\rIl n'existe pas de fonction portant ce nom.");
    case -13: return "Touche invalide";
    case -14: return "Caract\xE8re \"}\" manquant";
    case -15: return std::string(text) + " n'est pas un op\xE9rateur valide.";
    case -16: return "Un op\xE9rateur manque dans l'expression.";
    case -17: return "Expression invalide.";
    case -18: return "La navigation par page n'est pas autoris\xE9" "e en mode de test de page simple.";
    case -19: return "La commande Quitter n'est pas valide en dehors de la boucle.";
    // Not an error of the original runtime: a run nested too deeply (GoSub recursion) stops
    // with a clear message instead of exhausting the stack.
    case -20: return "Trop de scripts imbriqu\xE9s.";
    // Nor is a line that ran out of memory (a value grown too large): an error of that line.
    case -21: return "Pas assez de m\xE9moire !";
    default: return "Erreur de syntaxe !";
  }
}

// The command name is inserted bare, without quotes, between the fixed words.
std::string NotAvailableMessage(std::string_view command) {
  return "La commande " + std::string(command) + " n'est pas disponible sur ce syst\xE8me.";
}

}  // namespace ludora
