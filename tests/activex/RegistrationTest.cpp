/*
 * Checks the registration code against an in-memory registry: each test fills a fresh Registry
 * through registerServer and reads the keys back by path. The expected class keys come from
 * walking objectMap, the table the server itself exposes, while fixed strings pin down the
 * control's extra keys and the type library. Later tests run registration twice, undo it, and run
 * it without a server path. The last test leaves the registry aside and compares the type library
 * description with the same class count.
 */
#include <gtest/gtest.h>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Module.h"
#include "ActiveX/server/Registration.h"

using namespace com;
using namespace tvrx;

namespace {

const std::string kPath = "/opt/Map Tools/libtvrx.so";  // a folder with a space

// Builds the path of a class key, with the identifier in the same text form that registration must
// use, since the lookups below go by this string.
std::string key(const CLSID& c) { return "CLSID\\" + toString(c); }

}  // namespace

TEST(Registration, WritesTheKeysOfEveryClass) {
  Registry reg;
  ASSERT_EQ(registerServer(reg, kPath), S_OK);
  // The loop below checks only what the table holds, so a class dropped from it would go unnoticed
  // without this count.
  ASSERT_EQ(objectMap().size(), 19u);
  for (const ObjectEntry& e : objectMap()) {
    SCOPED_TRACE(e.progId);
    const std::string k = key(e.clsid);
    EXPECT_EQ(reg.value(k), e.description);
    // Paths are quoted in the file, so a space needs no short form.
    EXPECT_EQ(reg.value(k + "\\InprocServer32"), kPath);
    EXPECT_EQ(reg.value(k + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(reg.value(e.progId), e.description);
    EXPECT_EQ(reg.value(std::string(e.progId) + "\\CLSID"), toString(e.clsid));
    EXPECT_EQ(reg.value(k + "\\ProgID"), e.progId);
    EXPECT_EQ(reg.value(k + "\\Version"), "1.0");
    EXPECT_EQ(reg.value(k + "\\Typelib"), toString(guids::LIBID_TVRX));
    // Nothing else under an automation class.
    if (!e.control) {
      // Vectors compare by position, so this fixes the order of the subkeys as well as their
      // names.
      EXPECT_EQ(reg.subkeys(k), (std::vector<std::string>{"InprocServer32", "ProgID", "Version", "Typelib"}));
      EXPECT_EQ(reg.subkeys(e.progId), std::vector<std::string>{"CLSID"});
    }
  }
  EXPECT_EQ(reg.value(key(guids::CLSID_TVRCommState)), "CommStatus Object");
  EXPECT_EQ(reg.value("TVRX.TVRCommState"), "CommStatus Object");
}

TEST(Registration, ControlGetsItsExtraKeys) {
  Registry reg;
  ASSERT_EQ(registerServer(reg, kPath), S_OK);
  const std::string k = key(guids::CLSID_TovVelmoraX);
  EXPECT_EQ(reg.value(k + "\\MiscStatus"), "0");
  EXPECT_EQ(reg.value(k + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(reg.value(k + "\\ToolboxBitmap32"), kPath + ",1");
  // value gives an optional, so an empty string here means the key was written with an empty
  // value; a missing one would not compare equal.
  EXPECT_EQ(reg.value(k + "\\Control"), "");
  EXPECT_EQ(reg.value(k + "\\Verb"), "");
  // Name, menu flags and attributes of verb 0, the same three that the control's EnumVerbs
  // reports.
  EXPECT_EQ(reg.value(k + "\\Verb\\0"), "Properties,0,2");
}

TEST(Registration, TypeLibraryIsRegisteredWithTheFolderAsHelpDirectory) {
  Registry reg;
  ASSERT_EQ(registerServer(reg, kPath), S_OK);
  const std::string tl = "TypeLib\\" + toString(guids::LIBID_TVRX) + "\\1.0";
  EXPECT_EQ(reg.value(tl), "TVRX Library");
  EXPECT_EQ(reg.value(tl + "\\FLAGS"), "2");
  EXPECT_EQ(reg.value(tl + "\\0\\linux64"), kPath);
  // The folder is the server path cut after its last slash, which stays in the value.
  EXPECT_EQ(reg.value(tl + "\\HELPDIR"), "/opt/Map Tools/");
  const std::string iface = "Interface\\" + toString(guids::IID_ITVREventsInfo);
  EXPECT_EQ(reg.value(iface), "ITVREventsInfo");
  EXPECT_EQ(reg.value(iface + "\\TypeLib"), toString(guids::LIBID_TVRX));
  EXPECT_TRUE(reg.hasKey("Interface\\" + toString(guids::DIID_ITovVelmoraXEvents)));
}

TEST(Registration, SecondRegistrationRewritesTheSameAndUnregistrationRemovesClassesOnly) {
  Registry reg;
  reg.setValue("Unrelated\\Key", "", "stays");
  ASSERT_EQ(registerServer(reg, kPath), S_OK);
  // The serialized text covers the whole registry, so one added, lost or changed entry in the
  // second run shows up.
  const std::string once = reg.serialize();
  ASSERT_EQ(registerServer(reg, kPath), S_OK);
  EXPECT_EQ(reg.serialize(), once);

  EXPECT_EQ(unregisterServer(reg, kPath), S_OK);
  for (const ObjectEntry& e : objectMap()) {
    EXPECT_FALSE(reg.hasKey(key(e.clsid))) << e.progId;
    EXPECT_FALSE(reg.hasKey(e.progId)) << e.progId;
  }
  EXPECT_TRUE(reg.hasKey("TypeLib\\" + toString(guids::LIBID_TVRX) + "\\1.0"));
  EXPECT_EQ(reg.value("Unrelated\\Key"), "stays");
  EXPECT_EQ(unregisterServer(reg, kPath), S_OK);  // never fails
}

TEST(Registration, WithoutAServerFileTheFirstClassFailsButTheControlKeysAreWritten) {
  Registry reg;
  EXPECT_EQ(registerServer(reg, ""), TYPE_E_CANTLOADLIBRARY);
  const std::string k = key(guids::CLSID_TovVelmoraX);
  // The class key has no default value, yet its Verb subkey exists: the failure leaves a partly
  // written registry, with no rollback.
  EXPECT_FALSE(reg.value(k).has_value());
  EXPECT_EQ(reg.value(k + "\\Verb\\0"), "Properties,0,2");
  EXPECT_FALSE(reg.hasKey(key(guids::CLSID_TVRDocument)));
}

TEST(TypeLibrary, DescribesTheClassesInterfacesAndEnumerations) {
  const TypeLibDesc& lib = typeLibrary();
  EXPECT_EQ(lib.name, "TVRX");
  EXPECT_EQ(lib.coclasses.size(), 19u);
  EXPECT_EQ(lib.interfaces.size(), 21u);
  const InterfaceDesc* info = lib.findInterface(guids::IID_ITVREventsInfo);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->help, "Dispatch interface for TVREventsInfo Object");
  EXPECT_EQ(info->idOfName(u"_INITIALIZE_"), 1);
  EXPECT_EQ(lib.findInterface(guids::IID_ITVRCommState)->help, "Dispatch interface for CommStatus Object");
  int controls = 0;
  // Each flag adds 0 or 1, so the sum is the number of coclasses marked as controls.
  for (const CoclassDesc& c : lib.coclasses) controls += c.control;
  EXPECT_EQ(controls, 1);
  ASSERT_EQ(lib.enums.size(), 2u);
  EXPECT_EQ(lib.enums[1].values[2].first, "ftEllipce");
}
