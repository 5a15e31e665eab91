// Articles: a scrolling view of a text file (RTF, plain text or caret markup) or of stored
// formatted text, and linked articles, a chain of boxes through which one text flows.
#pragma once

#include <string>
#include <vector>

#include <QPointer>

#include "objects/base/ludora_obj.h"
#include "platform/richtext/qt/rich_view.h"

class QTextDocument;

namespace ludora {

class CommandTable;
class ObjectLookup;

class TBaseArticle : public TLudoraObj {
  Q_OBJECT
 public:
  TBaseArticle(QWidget* parent, int type);
  ~TBaseArticle() override;

  bool SetProperty(std::string_view name, const PropValue& value) override;
  void HandleMessage(const ObjMessage& m) override;

  const std::string& TextFile() const { return textFile_; }
  virtual void SetTextFile(const std::string& file);
  bool AllowCopyOn() const { return allowCopy_; }
  // Reloads the view from the file (or the stored text); reset puts it back at the top.
  virtual void LoadText(bool reset);
  // Scrolls the bookmark to the top; false when the view has none of that name.
  bool GotoBookmark(const std::string& name);

  std::optional<std::string> CaptionText() const override;
  std::string FileNameText() const override { return textFile_; }
  bool SetFileNameText(const std::string& file) override;
  std::string SelectedTextInfo() const override;
  void RefreshFromScript() override { LoadText(false); }
  QWidget* InnerControl() const override;
  // The view's text; without a view (page not shown) the text source: the file, else the
  // stored text.
  QString SearchText() const override;
  void SelectSearchMatch(int start, int length) override;

  TRichView* View() const { return view_; }

 protected:
  // Creates the view (page entry); frees it (page exit) keeping its scroll position.
  void CreateView();
  void FreeView();
  // Reads the file (or the stored text) into doc with this article's settings; false when
  // there is no such file.
  bool LoadInto(QTextDocument* doc) const;
  void SetUpView(TRichView* view) const;
  void AfterLoad(int scroll);
  void FontChanged() override;
  void resizeEvent(QResizeEvent* e) override;
  bool PaintChildToDC(QPainter& p, QWidget* child) override;
  void PaintObject(QPainter& p) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  virtual bool HasScrollBars() const { return false; }
  virtual bool WordWraps() const { return true; }
  QRect ViewArea() const;

  QPointer<TRichView> view_;
  std::string textFile_;
  bool allowCopy_ = false;
  bool overrideFont_ = false;
  int savedScroll_ = 0;
};

class TLudoraArticle : public TBaseArticle {
  Q_OBJECT
 public:
  explicit TLudoraArticle(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;

 protected:
  bool HasScrollBars() const override { return scrollBars_; }
  bool WordWraps() const override { return wordWrap_; }

 private:
  bool scrollBars_ = true;
  bool wordWrap_ = true;
};

// Linked articles: the chain is the linked articles of one page in their order, a new chain
// starting at each one that names a text file.
class TLudoraLinkedArticle : public TBaseArticle {
  Q_OBJECT
 public:
  explicit TLudoraLinkedArticle(QWidget* parent);

  TLudoraLinkedArticle* LinkPrev() const;
  TLudoraLinkedArticle* LinkNext() const;
  void SetTextFile(const std::string& file) override;
  void LoadText(bool reset) override;
  void HandleMessage(const ObjMessage& m) override;
  // Flows the chain's text again (coalesced: runs once the posted requests are handled).
  void RequestChainReload();
  // Flows the text of the chain that starts here through its boxes now.
  void ReloadChain();

 private:
  TLudoraLinkedArticle* ChainFirst();
  int pendingReloads_ = 0;
};

void RegisterArticleCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
