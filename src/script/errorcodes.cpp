#include "script/errorcodes.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/paths.h"

namespace ludora {

std::string ErrorCodeText(int code) {
  switch (code) {
    case 0: return {};
    case 1: return "Fonction DOS invalide !";
    case 2: return "Fichier introuvable !";
    case 3: return "Nom de fichier ou de r\xE9pertoire invalide !";
    case 4: return "Trop de fichiers sont ouverts !";
    case 5: return "Acc\xE8s refus\xE9 !";
    case 6: return "Identificateur de fichier invalide !";
    case 8: return "Pas assez de m\xE9moire !";
    case 12: return "Code d'acc\xE8s au fichier invalide !";
    case 15: return "Lecteur invalide !";
    case 16: return "Impossible de supprimer le r\xE9pertoire en cours.";
    case 64:
    case 100: return "Erreur de lecture sur le disque ! Le fichier est peut-\xEAtre endommag\xE9.";
    case 101: return "Le disque est plein !";
    case 106: return "Format de fichier invalide !";
    case 150: return "Le disque est prot\xE9g\xE9 en \xE9" "criture !";
    case 152: return "Le disque est vide !";
    case 154: return "Erreur de CRC dans les donn\xE9" "es !";
    case 156: return "Erreur de positionnement sur le disque !";
    case 157: return "Type de support inconnu !";
    case 158: return "Secteur introuvable !";
    case 159: return "L'imprimante n'a plus de papier !";
    case 160: return "Erreur d'\xE9" "criture sur le p\xE9riph\xE9rique !";
    case 161: return "Erreur de lecture sur le p\xE9riph\xE9rique !";
    case 162: return "D\xE9" "faillance au niveau du mat\xE9riel !";
    case 1231:
    case kCodeTempFile: return "Impossible de cr\xE9" "er un fichier temporaire !";
    default: return "Erreur inconnue n\xB0" + std::to_string(code);
  }
}

// POSIX errno -> classic error number:
//   ENOENT            2 file not found, or 3 path not found when the parent folder is missing
//   ENOTDIR, ENAMETOOLONG, ELOOP, EINVAL
//                     3 invalid file or folder name (a path through a file, a name too long,
//                       a link loop, an empty or malformed name)
//   EMFILE, ENFILE    4 too many open files
//   EACCES, EPERM, EISDIR, EBUSY, ETXTBSY, EAGAIN/EWOULDBLOCK (a lock held by another writer)
//                     5 access denied (the platform also answers a directory opened as a file,
//                       a sharing violation and a locked file this way)
//   EBADF             6 invalid file handle
//   ENOMEM            8 not enough memory
//   EXDEV            17 not the same device (no message: "Erreur inconnue")
//   EEXIST          183 already exists (no message: "Erreur inconnue"; what creating an existing
//                       folder gives on the original platform)
//   ENOTEMPTY       145 folder not empty (no message)
//   EIO             100 disk read error when reading, 160 device write error when writing
//   ENOSPC, EDQUOT, EFBIG
//                   101 disk full (also our short writes)
//   EROFS           150 write-protected
//   ENXIO, ENODEV   152 drive not ready ("Le disque est vide !")
//   anything else   20000 + errno, which has no message ("Erreur inconnue n°2xxxx") and never
//                   collides with a classic number.
// Our own failures: a temporary file that cannot be created 10001; a line or file too large to
// hold in memory 8.
int ClassicErrorCode(int err, IoDirection dir, std::string_view nativePath) {
  switch (err) {
    case 0: return 0;
    case ENOENT: {
      if (nativePath.empty()) return 2;
      std::string parent = ExtractFileDir(nativePath);
      if (parent.empty()) return 2;
      struct stat st;
      return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return 5;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return 5;
#endif
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case EEXIST: return 183;
    case ENOTEMPTY: return 145;
    case EIO: return dir == IoDirection::Read ? 100 : 160;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    case EROFS: return 150;
    case ENXIO:
    case ENODEV: return 152;
    default: return 20000 + err;
  }
}

const char* DataResourceText(int id) {
  switch (id) {
    case 204: return "Fichier introuvable !";
    case 207: return "Acc\xE8s refus\xE9 !";
    case 253: return "Cl\xE9 de la base de registre invalide !";
    case 300: return "Un fichier ne peut pas \xEAtre copi\xE9 sur lui-m\xEAme.";
    case 301: return "Impossible de copier le fichier.";
    case 316: return "Impossible de supprimer ce dossier.";
    default: return "";
  }
}

}  // namespace ludora
