// What page objects need from the main window: running scripts, the variable store, pictures,
// cursors, the publication's settings and the window's object operations. The main window
// implements it; tests use a small fake.
#pragma once

#include <memory>
#include <string>

#include <QCursor>

namespace ludora {

class Picture;
struct Services;
class TLudoraObj;
class Vars;

// Object notifications (window message numbers of the player).
inline constexpr int OM_INITIALIZE = 1224;
inline constexpr int OM_PAUSETIMERS = 1225;
inline constexpr int OM_VARCHANGED = 1226;
inline constexpr int OM_PAGEEXIT = 1227;
inline constexpr int OM_PAGEENTER = 1228;
inline constexpr int OM_PAGESHOWN = 1229;
inline constexpr int OM_REPOSITIONED = 1230;
inline constexpr int OM_PAINTTRANSPARENT = 1233;
inline constexpr int OM_RUNSCRIPT = 1234;
inline constexpr int OM_LINKNEXT = 1235;
inline constexpr int OM_REALIGN = 1236;
inline constexpr int OM_DEFERRED = 1237;
inline constexpr int OM_HOSTNOTIFY = 1274;

// OM_HOSTNOTIFY codes.
inline constexpr int kHostPageExit = 1;
inline constexpr int kHostPageShown = 2;
inline constexpr int kHostClosing = 3;
inline constexpr int kHostResized = 4;
inline constexpr int kHostPaint = 5;
inline constexpr int kHostTabStop = 6;
inline constexpr int kHostDisabled = 7;
inline constexpr int kHostEnabled = 8;

// Event codes of object scripts.
namespace objevent {
inline constexpr int kClick = 1;
inline constexpr int kRightClick = 2;
inline constexpr int kMouseEnter = 3;
inline constexpr int kMouseLeave = 4;
inline constexpr int kContainerResized = 5;
inline constexpr int kEditChange = 6;
inline constexpr int kPlayDone = 7;
inline constexpr int kPlayCancelled = 15;
inline constexpr int kFlashLoaded = 16;
inline constexpr int kFlashCommand = 19;
inline constexpr int kTimer = 13;
inline constexpr int kDrop = 21;
}  // namespace objevent

// Flags of a script run started by an object (handed to the evaluator unchanged).
inline constexpr int kObjRunNoPageChange = 1;
inline constexpr int kObjRunAtOnce = 4;

// Cursor ids of the publication.
inline constexpr int kCursorHotSpot = 1;
inline constexpr int kCursorStandard = 2;
inline constexpr int kCursorDrag = 3;

// A notification as the objects receive it.
struct ObjMessage {
  int msg = 0;
  int param = 0;           // OM_PAGESHOWN: 0 or 1; OM_HOSTNOTIFY: the code
  std::string text;        // OM_VARCHANGED: "[NAME]" upper case; OM_PAUSETIMERS: "0" or "1"
  std::string value;       // OM_VARCHANGED: the new value
  int rectX = 0, rectY = 0, rectW = 0, rectH = 0;  // OM_PAGESHOWN with 1: the repainted page area
};

class ObjectHost {
 public:
  virtual ~ObjectHost() = default;

  virtual Vars& vars() = 0;
  // Runs a script to its end (an evaluator with these five values).
  virtual int RunScript(const std::string& text, int flags, int eventKind, int objType, const std::string& sender) = 0;
  // The flags that a script posted or a timer started now must carry besides its own: the
  // restriction of a run from an untrusted source that is carrying out a command.
  virtual int InheritedRunFlags(int flags) { return flags; }
  // An object posted a script to itself / the posted script was taken from the queue. The
  // evaluator handles pending events at its next line while some are posted.
  virtual void ScriptPosted() {}
  virtual void ScriptDelivered() {}

  // The publication is still starting (before its first page shows) or closing: enter and
  // exit scripts do not run. Restarting: check boxes and radio buttons clear their variables.
  virtual bool IsStarting() { return false; }
  virtual bool IsClosing() { return false; }
  virtual bool IsRestarting() { return false; }
  // SHOWMARQUEE=: buttons take the keyboard focus and show a focus rectangle.
  virtual bool ShowMarquee() { return false; }
  // The page is painted for a transition that hides outlines.
  virtual bool HidesOutlines() { return false; }

  // A publication cursor by id (1 hot spot, 2 standard, 3 drag).
  virtual QCursor ObjectCursor(int id);
  // A picture by its publication file name (variables already substituted): resolved and
  // decoded through the shared picture cache. Null when it cannot be found or decoded.
  virtual std::shared_ptr<const Picture> LoadPicture(const std::string& fileName);
  // The content of a file the publication names (articles' text files), resolved as pictures
  // are; false when there is none or it is larger than 64 MB.
  virtual bool ReadPublicationFile(const std::string& fileName, std::string& bytes);

  // A long piece of work of an object (a chain of linked articles flowing through its boxes):
  // the progress window counts steps up to total, opened for the duration when it is not
  // shown already; EndProgress closes what BeginProgress opened.
  virtual void BeginProgress(int /*total*/) {}
  virtual void StepProgress() {}
  virtual void EndProgress() {}
  // Goes to the page holding obj (a page change with its scripts) when it is not shown.
  virtual void ShowPageOf(TLudoraObj* /*obj*/) {}
  // The real path (native) of a file the publication names (embedded files extracted), resolved
  // as pictures are; empty when there is none.
  virtual std::string FindPublicationFile(const std::string& fileName);
  // The error message box of the window (a failure of an object's medium, movie...).
  virtual void ShowErrorBox(const std::string& text);

  // The window's object operations: move (repainting without flicker), hide and show.
  virtual void MovePageObject(TLudoraObj* obj, int x, int y);
  virtual void HidePageObject(TLudoraObj* obj);
  virtual void ShowPageObject(TLudoraObj* obj);
  // Lets ms milliseconds pass handling events (the press and release of a hot key).
  virtual void WaitMs(int ms);

  // The outside services (players of the kinds that host one); null: none.
  virtual Services* services() { return nullptr; }
  // The publication's subroutine script has this label (without regard to case).
  virtual bool HasSubroutine(const std::string& /*label*/) { return false; }
};

}  // namespace ludora
