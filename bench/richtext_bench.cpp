// The rich-text engine: a 1 MB RTF article read and laid out against a plain-text load of the same
// characters into QTextDocument (the baseline, same run); a 5 MB caret-markup file; 50 labels
// each showing a variable, one variable changed 10,000 times (only its label re-lays out); a
// text flowing through a chain of 10 boxes; a text of 1 MB and of 4 MB that is one word, against
// the same letters in words of 8 (the baseline, same run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include "platform/core/ansi.h"
#include "platform/richtext/caret_markup.h"
#include "platform/richtext/qt/rich_document.h"
#include "platform/richtext/rtf_model.h"

#include "qt_bench_main.h"

using namespace ludora;

namespace {

const QFont& Font() {
  static QFont f("DejaVu Sans", 10);
  return f;
}

std::string Article(std::size_t bytes) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}{\\colortbl;\\red200\\green0\\blue0;}";
  for (int n = 0; rtf.size() < bytes; ++n)
    rtf += "\\pard\\sa120 {\\b Paragraphe " + std::to_string(n) + ".} Il \\'e9tait une fois {\\i un lecteur} qui {\\cf1 lisait} "
           "{\\f1 un long article} sans jamais s'arr\\'eater, page apr\\'e8s page, ligne apr\\'e8s ligne.\\par\n";
  return rtf + "}";
}

void Layout(QTextDocument& doc) {
  doc.setTextWidth(600);
  benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
}

void BM_RtfArticle1MB(benchmark::State& state) {
  const std::string rtf = Article(1 << 20);
  for (auto _ : state) {
    QTextDocument doc;
    richtext::LoadRtf(&doc, rtf, Font());
    Layout(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_RtfArticle1MB)->Unit(benchmark::kMillisecond);

void BM_PlainSameCharacters(benchmark::State& state) {  // the baseline of the one above
  const QString text = QString::fromStdU16String(rtf::PlainText(rtf::ReadRtf(Article(1 << 20))));
  for (auto _ : state) {
    QTextDocument doc;
    doc.setDefaultFont(Font());
    doc.setPlainText(text);
    Layout(doc);
  }
}
BENCHMARK(BM_PlainSameCharacters)->Unit(benchmark::kMillisecond);

void BM_CaretFile5MB(benchmark::State& state) {
  std::string txt;
  for (int n = 0; txt.size() < 5u << 20; ++n)
    txt += "^BChapitre " + std::to_string(n) + "^b : un ^P9mot^p, un ^Llien=GotoPage \"Suite\"^l et du texte ordinaire.\r\n\r\n";
  for (auto _ : state) {
    QTextDocument doc;
    richtext::LoadRtf(&doc, rtf::CaretToRtf(txt, true), Font());
    Layout(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * txt.size()));
}
BENCHMARK(BM_CaretFile5MB)->Unit(benchmark::kMillisecond);

void BM_VariableLabels(benchmark::State& state) {
  std::vector<std::unique_ptr<QTextDocument>> labels;
  int value = 0;
  richtext::FieldSupplier supply = [&value](const QString&) { return QString::number(value); };
  for (int i = 0; i < 50; ++i) {
    auto d = std::make_unique<QTextDocument>();
    richtext::LoadRtf(d.get(), "{\\rtf1 Score {\\b [V" + std::to_string(i) + "]} points}", Font());
    richtext::BuildVariableFields(d.get(), supply);
    Layout(*d);
    labels.push_back(std::move(d));
  }
  for (auto _ : state) {
    for (int k = 0; k < 10000; ++k) {
      ++value;
      // the change reaches only the label that shows [V7]
      richtext::RefreshFields(labels[7].get(), supply, [](const QString& n) { return n.contains("[V7]"); });
      benchmark::DoNotOptimize(labels[7]->documentLayout()->documentSize());
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_VariableLabels)->Unit(benchmark::kMillisecond);

void BM_ChainOf10Boxes(benchmark::State& state) {
  const std::string rtf = Article(40 << 10);
  for (auto _ : state) {
    QTextDocument flow;
    richtext::LoadRtf(&flow, rtf, Font());
    std::vector<std::unique_ptr<QTextDocument>> boxes;
    for (int i = 0; i < 10; ++i) {
      auto box = std::make_unique<QTextDocument>();
      richtext::Prepare(box.get());
      richtext::MoveTail(&flow, 0, box.get());
      box->setTextWidth(190);
      if (i < 9) {
        int pos = richtext::OverflowPosition(box.get(), 380);
        if (pos > 0) richtext::MoveTail(box.get(), pos, &flow);
      }
      boxes.push_back(std::move(box));
    }
    benchmark::DoNotOptimize(boxes.back()->characterCount());
  }
}
BENCHMARK(BM_ChainOf10Boxes)->Unit(benchmark::kMillisecond);

// n letters, a space after every wordLength of them (none when 0).
std::string Letters(std::int64_t n, int wordLength) {
  std::string s;
  s.reserve(static_cast<std::size_t>(n + n / 8));
  for (std::int64_t i = 0; i < n; ++i) {
    s += static_cast<char>('a' + i % 26);
    if (wordLength > 0 && (i + 1) % wordLength == 0) s += ' ';
  }
  return s;
}

void LoadAndLayOut(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    QTextDocument doc;
    richtext::LoadPlain(&doc, text, Font());
    Layout(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_OneLongWord(benchmark::State& state) { LoadAndLayOut(state, Letters(state.range(0), 0)); }
BENCHMARK(BM_OneLongWord)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_WordsOf8(benchmark::State& state) {  // the baseline of the one above
  LoadAndLayOut(state, Letters(state.range(0), 8));
}
BENCHMARK(BM_WordsOf8)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
