// The ActiveX designed control hosting classes of the system: the map
// control of the control library, and the placeholder for a class that
// cannot be created.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "ActiveX/server/Guids.h"
#include "platform/com/Dispatch.h"
#include "viewer/designed/DesignLib.h"
#include "viewer/designed/LateBound.h"
#include "viewer/designed/WidgetFormBuilder.h"

namespace {

using forms::FormClass;
using forms::TTovDesignLib;

const std::string kMapClass = com::toString(tvrx::guids::CLSID_TovVelmoraX);
const std::string kUnknownClass = "{12345678-9ABC-4DEF-8123-456789ABCDEF}";

// The pixel of the placeholder's box, 0x7F7FFF with red in the low byte.
bool ShowsPlaceholder(QWidget* w) {
  const QImage img = w->grab().toImage();
  return img.pixel(img.width() / 2, img.height() - 4) == qRgb(0xFF, 0x7F, 0x7F);
}

QWidget* HostedWindow(QWidget* host) {
  for (QObject* o : host->children())
    if (auto* w = qobject_cast<QWidget*>(o)) return w;
  return nullptr;
}

TEST(ActiveXHost, HostsTheMapControlAndHandsOutItsDispatch) {
  QWidget form;
  form.resize(300, 200);
  ASSERT_EQ(forms::BuildDesignedForm("FORM{TZDACTIVEX(Name=\"Map\" Align=\"Client\" GUID=\"" + kMapClass + "\")}",
                                     &form, nullptr),
            "");
  QWidget* host = forms::FindDesignedControl(&form, "Map");
  ASSERT_TRUE(host);
  TTovDesignLib* m = TTovDesignLib::Of(host);
  EXPECT_EQ(m->GetProperty("GUID"), forms::DesignValue(kMapClass));
  EXPECT_EQ(m->ProgIdText(), "TVRX.TovVelmoraX");

  // The map control's window fills the panel.
  QWidget* window = HostedWindow(host);
  ASSERT_TRUE(window);
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(window->geometry(), host->rect());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(ShowsPlaceholder(host));

  // Interface reaches the control itself: its FileName is there to read.
  forms::TFormObject object(host);
  const auto value = object.Get(object.IdOfName("interface"));
  const auto* dispatch = std::get_if<com::ComPtr<com::IDispatch>>(&value);
  ASSERT_TRUE(dispatch && *dispatch);
  com::Variant fileName;
  EXPECT_EQ(com::invokeByName(dispatch->get(), u"FileName", com::DISPATCH_PROPERTYGET, {}, &fileName), com::S_OK);
  EXPECT_EQ(fileName.vt(), com::VT_BSTR);

  // Design mode hides the control behind the placeholder.
  m->SetDesignMode(true);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(ShowsPlaceholder(host));
  m->SetDesignMode(false);
  EXPECT_TRUE(window->isVisible());
}

TEST(ActiveXHost, UnknownClassShowsThePlaceholderAndNoInterface) {
  QWidget form;
  form.resize(200, 100);
  QWidget* host = forms::CreateDesignedControl(FormClass::ActiveX, &form);
  host->resize(150, 60);
  TTovDesignLib* m = TTovDesignLib::Of(host);
  EXPECT_FALSE(ShowsPlaceholder(host)) << "no class named yet";
  EXPECT_EQ(m->SetProperty("GUID", std::string(kUnknownClass)), 0);
  EXPECT_EQ(m->GetProperty("GUID"), forms::DesignValue(kUnknownClass));
  EXPECT_EQ(m->GetProperty("Interface"), forms::DesignValue());
  EXPECT_EQ(m->ProgIdText(), "");
  EXPECT_EQ(HostedWindow(host), nullptr);
  EXPECT_TRUE(ShowsPlaceholder(host));
}

TEST(ActiveXHost, InvalidClassTextKeepsTheHostedControl) {
  QWidget form;
  QWidget* host = forms::CreateDesignedControl(FormClass::ActiveX, &form);
  TTovDesignLib* m = TTovDesignLib::Of(host);
  ASSERT_EQ(m->SetProperty("GUID", kMapClass), 0);
  const com::ComPtr<com::IDispatch> before = m->HostedInterface();
  ASSERT_TRUE(before);
  EXPECT_EQ(m->SetProperty("GUID", std::string("{not a class}")), 1);
  EXPECT_EQ(m->HostedInterface(), before);
  EXPECT_EQ(m->ProgIdText(), "TVRX.TovVelmoraX");

  // Naming another class replaces the object; an unknown one leaves none.
  EXPECT_EQ(m->SetProperty("GUID", kUnknownClass), 0);
  EXPECT_FALSE(m->HostedInterface());
  EXPECT_EQ(HostedWindow(host), nullptr);
}

TEST(ActiveXHost, ObjectKeptPastItsFormStillAnswers) {
  com::ComPtr<com::IDispatch> kept;
  {
    QWidget form;
    QWidget* host = forms::CreateDesignedControl(FormClass::ActiveX, &form);
    TTovDesignLib::Of(host)->SetProperty("GUID", kMapClass);
    kept = TTovDesignLib::Of(host)->HostedInterface();
    ASSERT_TRUE(kept);
  }
  // A script may keep the object past its form: the object keeps its window
  // until it is let go.
  com::Variant fileName;
  EXPECT_EQ(com::invokeByName(kept.get(), u"FileName", com::DISPATCH_PROPERTYGET, {}, &fileName), com::S_OK);
  kept.reset();
}

}  // namespace
