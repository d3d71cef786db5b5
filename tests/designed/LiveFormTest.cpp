// Live windows of form definitions: bounds, show modes, controls and events.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include "platform/text/Cp1251.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/blobs/store/BlobStore.h"
#include "viewer/designed/LateBound.h"
#include "viewer/designed/LiveForm.h"

namespace {

using forms::LiveWindowOf;

// Turns form definitions into live windows and checks placement, show modes, controls, events and
// the pictures a page may load. Show creates the window for a TMapForm and LiveWindowOf finds it;
// SetCode, SetVisible and Hide then act on that window. A click reaches OnFormEvent with the
// sender, the form's name and the event text. The handler may free the window or destroy the
// definition, so widgets are deleted later and the tests flush those deletions by hand. HTML pages
// take pictures from the registered blob store or from regular local files.
TEST(LiveForm, SetBoundsTable) {
  struct Case {
    int x, y, w, h;
    int left, top, width, height;
  } cases[] = {
      {-1, -1, 200, 100, 412, 334, 200, 100},
      {-1, 10, 200, 100, -1, 10, 200, 100},
      {5, -3, 200, 100, 5, -3, 200, 100},
      {-1, -1, -1, -5, 462, 334, 100, 100},  // negative sizes keep the stored 100 x 100
      {7, 8, 0, 0, 7, 8, 0, 0},
  };
  // Centring needs -1 in both coordinates: (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. With
  // a single -1 the numbers are taken as they are, even negative ones. In the fourth row the
  // stored width of 100 is used, which gives (1024 - 100) / 2 = 462. Zero is a real size and
  // replaces the stored one.
  for (const auto& c : cases) {
    TMapForm f("F", form_type::Label);
    forms::SetBounds(f, c.x, c.y, c.w, c.h, QSize(1024, 768));
    EXPECT_EQ(f.Left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(f.Top, c.top);
    EXPECT_EQ(f.Width, c.width);
    EXPECT_EQ(f.Height, c.height);
  }
}

// Each axis is decided on its own. At x = 924 a width of 300 would end at 1224, past 1024, so the
// window flips to 924 - 300 = 624, while y stays at 100. A window that ends exactly on the screen
// edge, as 724 + 300 = 1024 does, is not flipped.
TEST(LiveForm, ContextPositionTable) {
  struct Case {
    QPoint cursor;
    QSize window;
    QPoint at;
  } cases[] = {
      {{924, 100}, {300, 200}, {624, 100}},  // 100 px from the right edge: right edge at the cursor
      {{10, 700}, {300, 200}, {10, 500}},
      {{10, 10}, {300, 200}, {10, 10}},
      {{724, 568}, {300, 200}, {724, 568}},  // exactly fits
  };
  for (const auto& c : cases) EXPECT_EQ(forms::ContextPosition(c.cursor, c.window, QSize(1024, 768)), c.at);
}

// These modes create the window and its contents but leave it hidden, so SetVisible has something
// to show later. SetCode must change the existing label, because the same pointer is read again
// after it.
TEST(LiveForm, HiddenModesThenVisible) {
  for (int mode : {0, 6, -1}) {
    TMapForm f("F", form_type::Label);
    f.Code = "hello";
    forms::Show(f, mode);
    ASSERT_TRUE(LiveWindowOf(f));
    EXPECT_FALSE(forms::GetVisible(f)) << mode;
    forms::SetVisible(f, true);
    EXPECT_TRUE(forms::GetVisible(f)) << mode;
    auto* label = LiveWindowOf(f)->window()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "hello");
    forms::SetCode(f, "bye");
    EXPECT_EQ(label->text(), "bye");
    forms::Hide(f);
    EXPECT_FALSE(forms::GetVisible(f));
  }
  // A definition that was never shown has no window: it reads as not visible, and showing or
  // hiding it must be harmless.
  TMapForm none("N", form_type::Label);
  EXPECT_FALSE(forms::GetVisible(none));
  forms::SetVisible(none, true);
  forms::Hide(none);
}

TEST(LiveForm, ModalShowRunsALocalLoopUntilClosed) {
  TMapForm f("F", form_type::Label);
  // Queued before Show, which does not return in mode 2 until the form is hidden. The timer fires
  // inside that inner loop; without it the test would hang.
  QTimer::singleShot(0, [&] { forms::Hide(f); });
  forms::Show(f, 2);
  EXPECT_FALSE(forms::GetVisible(f));
  EXPECT_TRUE(LiveWindowOf(f)) << "closing hides; the window lives on";
}

// After the inner loop ends, Show returns to a caller whose definition no longer exists, so it
// must not touch the definition on its way out.
TEST(LiveForm, DefinitionDestroyedUnderItsModalLoop) {
  auto f = std::make_unique<TMapForm>("F", form_type::Designed);
  f->Code = "FORM{TZDBUTTON(Name=\"B\")}";
  QPointer<QWidget> window;
  QTimer::singleShot(0, [&] {
    // Fetched before the reset, since the window can be found only through the definition.
    window = LiveWindowOf(*f)->window();
    f.reset();  // the loop ends first, the window goes later
  });
  forms::Show(*f, 1);
  EXPECT_FALSE(f);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// The event text is the onClick value, and the sender is the clicked widget. After FreeWindow the
// definition has no live window at once, yet the button survives until the deferred deletion,
// because its own click is still on the call stack.
TEST(LiveForm, DesignedClickRaisesEventAndMayFreeTheWindow) {
  TMapForm f("Dlg", form_type::Designed);
  f.Code = "FORM{TZDBUTTON(Name=\"Ok\" Caption=\"OK\" onClick=\"OnOk\") TZDBUTTON(Name=\"No\" Top=\"30\")}";
  std::vector<std::string> events;
  QPointer<QWidget> sender;
  f.OnFormEvent = [&](void* s, const std::string& name, const std::string& text) {
    events.push_back(name + ":" + text);
    sender = static_cast<QWidget*>(s);
    f.FreeWindow();  // destroyed under its own event
  };
  forms::Show(f, 4);
  QWidget* ok = forms::ControlByName(f, "Ok");
  ASSERT_TRUE(ok);
  // This click must raise nothing. Any event would run the handler, free the window and leave ok
  // unusable for the next click.
  QTest::mouseClick(forms::ControlByName(f, "No"), Qt::LeftButton);  // empty onClick runs nothing
  EXPECT_TRUE(events.empty());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(events, std::vector<std::string>{"Dlg:OnOk"});
  EXPECT_FALSE(LiveWindowOf(f));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sender.isNull());
}

// The index counts only controls placed directly on the form, so G is 0, L is 1 and the edit
// inside G has no index. The name search goes into groups and compares case. Mode 0 is enough
// here, since controls exist even in a hidden window.
TEST(LiveForm, ObjectsByIndexAgainstByName) {
  TMapForm f("F", form_type::Designed);
  f.Code = "FORM{TZDGROUPBOX(Name=\"G\"){TZDEDIT(Name=\"Inner\")} TZDLABEL(Name=\"L\")}";
  EXPECT_EQ(forms::ControlByIndex(f, 0), nullptr) << "no window yet";
  forms::Show(f, 0);
  EXPECT_EQ(forms::ControlByIndex(f, 0), forms::ControlByName(f, "G"));
  EXPECT_EQ(forms::ControlByIndex(f, 1), forms::ControlByName(f, "L"));
  EXPECT_EQ(forms::ControlByIndex(f, 2), nullptr) << "inner controls only by name";
  EXPECT_EQ(forms::ControlByIndex(f, -1), nullptr);
  ASSERT_TRUE(forms::ControlByName(f, "Inner"));
  EXPECT_EQ(forms::ControlByName(f, "inner"), nullptr);
  forms::TFormObject edit(forms::ControlByName(f, "Inner"));
  edit.Put(edit.IdOfName("Text"), std::string("typed"));
  EXPECT_EQ(edit.Get(edit.IdOfName("Text")), forms::TFormObject::Value(std::string("typed")));
  // Showing again builds a second window. The edit object still points into the first one, which
  // lives until its deferred deletion runs below.
  forms::Show(f, 0);  // a new window: the old object reads nothing
  EXPECT_EQ(edit.Get(edit.IdOfName("Text")), forms::TFormObject::Value(std::string("typed")))
      << "the old window goes only when control returns to the loop";
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(edit.Get(edit.IdOfName("Text")), forms::TFormObject::Value());
}

// A "%" takes the next two characters as hex and a zero result adds nothing, so "a%zzb" loses the
// whole escape. The result is scanned again: "%2541" first gives "%41" and then "A". In "%%41" the
// pair is "%4", worth 0 * 16 + 4 = 4, and the "1" is left over. Single quotes become double
// quotes.
TEST(LiveForm, EventDecodeTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Go(%20)", "Go( )"},
      {"Go(%2541)", "Go(A)"},
      {"Go('a','b')", "Go(\"a\",\"b\")"},
      {"a%00b", "ab"},  // never a zero byte
      {"a%zzb", "ab"},  // not hex digits count 0
      {"end%4", "end\x04"},
      {"end%", "end"},
      {"%%41", "\x04" "1"},  // "%4" is taken as the two characters
  };
  for (const auto& c : cases) EXPECT_EQ(forms::DecodeFormEventText(c.in), c.out) << c.in;
  EXPECT_EQ(forms::HexTextToInt("fF"), 255);
  // The event is what follows the about:blank prefix. With nothing after it there is no event, and
  // the prefix must start the link.
  EXPECT_EQ(forms::HtmlLinkEvent("about:blankGo(1)"), std::optional<std::string>("Go(1)"));
  EXPECT_EQ(forms::HtmlLinkEvent("about:blank"), std::nullopt);
  EXPECT_EQ(forms::HtmlLinkEvent("http://x/?about:blankGo(1)"), std::nullopt) << "a prefix only";
}

// The text arrives undecoded, with %20 and the single quotes intact. A link has no control behind
// it, so the sender is null.
TEST(LiveForm, HtmlLinkRaisesEventWithItsRawText) {
  TMapForm f("Page", form_type::Html);
  f.Code = "<a href=\"about:blankGo('x%20y')\">go</a>";
  std::vector<std::string> events;
  f.OnFormEvent = [&](void* s, const std::string& name, const std::string& text) {
    EXPECT_EQ(s, nullptr);
    events.push_back(name + ":" + text);
  };
  forms::SetBounds(f, 0, 0, 300, 200, QSize(1024, 768));
  forms::Show(f, 4);
  auto* browser = LiveWindowOf(f)->window()->findChild<QTextBrowser*>();
  ASSERT_TRUE(browser);
  // Lets the page be laid out before the link's position is measured.
  QApplication::processEvents();
  QTextCursor inside(browser->document());
  // Position 1 lies between the two letters of the link text, so its rectangle is on the link.
  // cursorRect uses viewport coordinates, which is why the click goes to the viewport.
  inside.setPosition(1);
  const QRect r = browser->cursorRect(inside);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(events, std::vector<std::string>{"Page:Go('x%20y')"});
  forms::SetCode(f, "<p>new</p>");
  EXPECT_TRUE(browser->toPlainText().contains("new")) << "a shown HTML form rewrites at once";
}

// What a click hands over is the link as written (after HTML's own entities),
// never a re-encoded URL: spaces, Cyrillic, escapes and quotes arrive as they are.
TEST(LiveForm, HtmlLinksArriveAsWritten) {
  struct Case {
    const char* href;  // UTF-8, as written in the page
    const char* text;  // UTF-8, the event text
  } cases[] = {
      {"about:blankGo('a  b')", "Go('a  b')"},
      {"about:blankGo('улица 5')", "Go('улица 5')"},
      {"about:blankGo('%2541', '%20')", "Go('%2541', '%20')"},
      {"about:blankGo(&quot;x&quot;, 1 &amp; 2)", "Go(\"x\", 1 & 2)"},
      {"about:blankGo('a#b?c=d')", "Go('a#b?c=d')"},
  };
  // The table is UTF-8 while a form's code is CP1251, so the page is converted on the way in and
  // the event text on the way back. Entities are resolved by the HTML parser, hence &quot; arrives
  // as a quote. Characters with a meaning in URLs, such as # and ?, must not split the text.
  for (const auto& c : cases) {
    TMapForm f("Page", form_type::Html);
    f.Code = text::Utf8ToCp1251(std::string("<a href=\"") + c.href + "\">go</a>");
    std::vector<std::string> events;
    f.OnFormEvent = [&](void*, const std::string&, const std::string& t) { events.push_back(text::Cp1251ToUtf8(t)); };
    forms::SetBounds(f, 0, 0, 300, 200, QSize(1024, 768));
    forms::Show(f, 4);
    auto* browser = LiveWindowOf(f)->window()->findChild<QTextBrowser*>();
    ASSERT_TRUE(browser);
    QTextCursor inside(browser->document());
    inside.setPosition(1);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(inside).center());
    EXPECT_EQ(events, std::vector<std::string>{c.text}) << c.href;
  }
}

// The handler uses name, text and its own captures after the reset. Whoever raises the event must
// therefore keep the strings and the callable outside the definition, and must not return to the
// definition afterwards.
TEST(LiveForm, HtmlLinkEventMayDestroyItsDefinition) {
  auto f = std::make_unique<TMapForm>("Page", form_type::Html);
  f->Code = "<a href=\"about:blankClose()\">close</a>";
  std::vector<std::string> events;
  f->OnFormEvent = [&](void*, const std::string& name, const std::string& text) {
    f.reset();  // the script deletes the form it was called from
    events.push_back(name + ":" + text);
  };
  forms::SetBounds(*f, 0, 0, 300, 200, QSize(1024, 768));
  forms::Show(*f, 4);
  auto* browser = LiveWindowOf(*f)->window()->findChild<QTextBrowser*>();
  ASSERT_TRUE(browser);
  QTextCursor inside(browser->document());
  inside.setPosition(1);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(inside).center());
  EXPECT_EQ(events, std::vector<std::string>{"Page:Close()"});
  EXPECT_FALSE(f);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A store with one blob holding a 6 x 6 red PNG and a 3-byte text.
struct RedPictureStore {
  // The items are numbered in the order they are added, so the picture is item 0 and the text is
  // item 1. The store is registered last, when its contents are complete.
  RedPictureStore() {
    store.Create();
    const int blob = store.AddBlob();
    QImage red(6, 6, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    url = store.AddItem(store.Ref(blob), png.constData(), static_cast<size_t>(png.size()));
    store.AddItem(store.Ref(blob), "abc", 3);
    velmora::SetViewerBlobStore(&store);
  }
  // Unregisters before the store member is destroyed, so the global pointer never outlives it.
  ~RedPictureStore() { velmora::SetViewerBlobStore(nullptr); }
  // This number is the port that the item URLs must carry.
  TBlobStore store{4321};
  std::string url;
};

// A URL counts as the store's own only when scheme, host, port and path match exactly and are
// followed by two numbers, blob and item. "localhost" is refused although it usually names the
// same machine, and so are a third number and a capital B.
TEST(LiveForm, BlobUrlsAreReadFromTheStore) {
  RedPictureStore s;
  ASSERT_EQ(s.url, "http://127.0.0.1:4321/blob?0&0");
  struct Case {
    const char* url;
    const char* bytes;  // null: not read from the store
  } cases[] = {
      {"http://127.0.0.1:4321/blob?0&1", "abc"},
      {"http://127.0.0.1:4322/blob?0&1", nullptr},  // another port is not ours
      {"http://localhost:4321/blob?0&1", nullptr},
      {"http://127.0.0.1:4321/Blob?0&1", nullptr},
      {"http://127.0.0.1:4321/blob?0&1&2", nullptr},
      {"http://127.0.0.1:4321/blob?0&2", nullptr},  // no such item
      {"http://127.0.0.1:4321/blob?1&0", nullptr},  // no such blob
      {"http://127.0.0.1:4321/blob?0&x", nullptr},
      {"https://127.0.0.1:4321/blob?0&1", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<QByteArray> got = forms::BlobUrlBytes(s.store, QUrl(QString::fromLatin1(c.url)));
    // A null entry means the result must be empty altogether, which differs from an item with no
    // bytes.
    if (c.bytes) {
      ASSERT_TRUE(got) << c.url;
      EXPECT_EQ(*got, QByteArray(c.bytes)) << c.url;
    } else {
      EXPECT_FALSE(got) << c.url;
    }
  }
}

// Counts the pure red pixels of a widget's picture.
int RedPixels(QWidget* w) {
  // grab paints the widget at once, so no event loop is needed. Only exact red counts; a blended
  // or smoothed edge would lower the number.
  const QImage img = w->grab().toImage();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == qRgb(255, 0, 0)) ++n;
  return n;
}

TEST(LiveForm, HtmlFormShowsPicturesOfTheBlobStore) {
  RedPictureStore s;
  TMapForm f("Page", form_type::Html);
  f.Code = "<p>before</p><img src=\"" + s.url + "\"><p>after</p>";
  forms::SetBounds(f, 0, 0, 300, 200, QSize(1024, 768));
  forms::Show(f, 4);
  auto* browser = LiveWindowOf(f)->window()->findChild<QTextBrowser*>();
  ASSERT_TRUE(browser);
  // All 6 x 6 = 36 pixels show, so the picture is drawn unscaled.
  EXPECT_EQ(RedPixels(browser->viewport()), 36);

  // The same page once the store has no such item: no picture, no request.
  s.store.Clear();
  // The same text is set again on purpose: the page must ask the store anew and not keep the
  // picture it had.
  forms::SetCode(f, f.Code);
  EXPECT_EQ(RedPixels(browser->viewport()), 0);
}

// Local files a page names are read when they are regular files; a device or
// a FIFO gives nothing at once (reading one would hang, or fill memory).
TEST(LiveForm, HtmlFormReadsOnlyRegularLocalFiles) {
  QTemporaryDir dir;
  QImage red(6, 6, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  const QString png = dir.filePath(QStringLiteral("red.png"));
  ASSERT_TRUE(red.save(png, "PNG"));
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  // Asserted, because a FIFO that was never made would also show no red and the row would pass
  // without testing anything.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    QString src;
    int redPixels;
  } cases[] = {
      {png, 36},
      {QUrl::fromLocalFile(png).toString(), 36},
      {QStringLiteral("/dev/null"), 0},  // a device
      {fifo, 0},
      {dir.path(), 0},  // a folder
      {QStringLiteral("http://127.0.0.2/red.png"), 0},  // nothing from the network
  };
  // A plain path and a file URL must both load the picture. The other rows have to finish with 0
  // red pixels, and without blocking.
  for (const auto& c : cases) {
    TMapForm f("Page", form_type::Html);
    f.Code = "<p>x</p><img src=\"" + c.src.toStdString() + "\">";
    forms::SetBounds(f, 0, 0, 300, 200, QSize(1024, 768));
    forms::Show(f, 4);
    auto* browser = LiveWindowOf(f)->window()->findChild<QTextBrowser*>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(RedPixels(browser->viewport()), c.redPixels) << c.src.toStdString();
  }
}

}  // namespace
