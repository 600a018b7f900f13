#pragma once

// Ordinary paragraphs in scripts other than Latin, for tests of text that is measured and drawn.

#include <string>

namespace zovk::testing {

// Chinese prose without a blank: one piece of `sentences` sentences (about 38 characters each).
inline std::string ChineseParagraph(int sentences = 12) {
  static const char* const kSentences[] = {
      "自从上次开会以来，我们的团队已经完成了新系统的大部分工作，大家都非常努力。",
      "打印服务现在可以在本地打印机上处理各种文件，包括图片、文本和办公文档等。",
      "用户只需在网页上点击一个按钮，桌面程序就会下载任务并把每一页送到打印机。",
      "为了确保每一张纸都打印得清清楚楚，我们测试了不同的纸张大小、纸盒和份数。",
  };
  std::string text;
  for (int i = 0; i < sentences; ++i) text += kSentences[i % 4];
  return text;
}

inline std::string JapaneseParagraph(int sentences = 10) {
  static const char* const kSentences[] = {
      "日本語の文章も同じように印刷されます。",
      "ひらがな、カタカナ、漢字が混ざった長い段落でも、改行なしで一つの塊として扱われます。",
  };
  std::string text;
  for (int i = 0; i < sentences; ++i) text += kSentences[i % 2];
  return text;
}

// Right-to-left prose with blanks between its words.
inline std::string HebrewParagraph(int sentences = 12) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += "שלום עולם, זהו מכתב ארוך בעברית שנשלח למדפסת. ";
  return text;
}

inline std::string ArabicParagraph(int sentences = 12) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += "مرحبا بالعالم، هذه رسالة طويلة باللغة العربية. ";
  return text;
}

}  // namespace zovk::testing
