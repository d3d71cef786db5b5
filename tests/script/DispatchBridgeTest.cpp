/*
 * Lets scripts and a COM-style dispatch object use each other and checks both ends. A Town is
 * given to a ScriptEngine under the name town, scripts read, write and call its members, and the
 * assertions look at the Variant that comes back as well as at the state left in the object.
 * Traffic the other way runs through values the object has kept: functions and objects made by a
 * script, which a test uses after that script has ended. Uncaught script errors collect in one
 * list, so a test whose script catches its errors expects that list to stay empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/script/ScriptEngine.h"
#include "platform/text/Cp1251.h"
#include "tests/script/Town.h"

using namespace com;
using script::ScriptEngine;
using script::ScriptError;
using scripttest::Town;

namespace {

class DispatchBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<ScriptEngine>();
    engine->SetErrorHandler([this](const ScriptError& e) { reported.push_back(e); });
    town = Town::make();
    // A borrowed pointer to the same object that town owns. It is valid only until town is reset,
    // so it takes no reference and does not disturb the counts the tests compare.
    t = Town::of(town);
    ASSERT_TRUE(engine->AddObject("town", town.get()));
  }
  // The order matters. The engine holds its own reference to town, so it has to go before the
  // count can be 1; t is read while town still keeps the object alive; only then is the last
  // reference dropped. The live check also catches a leaked Street child, which is a Town too.
  void TearDown() override {
    engine.reset();
    // Everything the scripts held is released with the engine.
    EXPECT_EQ(t->refCount(), 1u);
    town.reset();
    EXPECT_EQ(Town::live, 0);
  }
  Variant eval(const std::string& s) { return engine->Eval(s); }

  std::unique_ptr<ScriptEngine> engine;
  ComPtr<IDispatch> town;
  Town* t = nullptr;
  std::vector<ScriptError> reported;
};

TEST_F(DispatchBridgeTest, PropertiesMethodsAndIndexedProperties) {
  EXPECT_TRUE(eval("town.Count = 5; town.Count + 1") == Variant::i4(6));
  EXPECT_EQ(t->count, 5);
  EXPECT_TRUE(eval("town.count = '7'; town.COUNT") == Variant::i4(7));  // names without regard to case
  EXPECT_TRUE(eval("town.Add(2, 0.5)") == Variant::r8(2.5));
  EXPECT_TRUE(eval("town.Item(4)") == Variant::i4(40));
  // The member is taken off the object first and called later, yet it still reaches town: 1 + 1.5
  // gives 2.5.
  EXPECT_TRUE(eval("var m = town.Add; m(1, 1.5)") == Variant::r8(2.5));
  EXPECT_TRUE(eval("('Count' in town) + ',' + ('Nope' in town)") == Variant::bstr(u"true,false"));
  // No default value: converting the object to text is a script error.
  EXPECT_TRUE(eval("var r; try { r = '' + town; } catch (e) { r = 'none'; } r") == Variant::bstr(u"none"));
  EXPECT_TRUE(reported.empty());
}

TEST_F(DispatchBridgeTest, ValuesCrossToTheObjectWithTheirTypes) {
  struct Case {
    const char* expr;
    Variant expected;
  };
  const Case cases[] = {
      {"town.Echo(3)", Variant::i4(3)},
      {"town.Echo(3.25)", Variant::r8(3.25)},
      {"town.Echo(true)", Variant::boolean(true)},
      {"town.Echo('s')", Variant::bstr(u"s")},
      {"town.Echo(null)", Variant::null()},
      {"town.Echo(undefined)", Variant()},
  };
  // Two checks per value: echoed shows what arrived in the object, r what came back to the host,
  // so a conversion lost on one leg cannot hide behind the other.
  for (const Case& c : cases) {
    Variant r = eval(c.expr);
    EXPECT_TRUE(t->echoed == c.expected) << c.expr;
    EXPECT_TRUE(r == c.expected) << c.expr;
  }
  // The object itself comes back as the same object.
  eval("town.Echo(town)");
  EXPECT_TRUE(t->echoed.dispatchVal() == town.get());
  // The object now holds a reference to itself through echoed. Without this clear the count could
  // not fall to 1 and teardown would fail.
  t->echoed.clear();
}

TEST_F(DispatchBridgeTest, DispatchObjectsReturnedByMembersAreUsedFurther) {
  // The getter makes the child once and then returns the same one, so what is set through s is
  // seen through town.Street: 'Main' + 2 gives "Main2". That is also why only two Towns are alive
  // below.
  EXPECT_TRUE(eval("var s = town.Street; s.Name = 'Main'; s.Count = 2; town.Street.Name + town.Street.Count") ==
              Variant::bstr(u"Main2"));
  ASSERT_TRUE(t->street);
  EXPECT_EQ(Town::of(t->street)->name, u"Main");
  EXPECT_EQ(Town::live, 2);
  EXPECT_TRUE(eval("town.Street === null") == Variant::boolean(false));
  // A reference the script lets go is released at once, not at the end.
  EXPECT_EQ(Town::of(t->street)->refCount(), 2u);
  // Of the two references one belongs to the street field and one to the script variable s.
  // Clearing s must leave only the field's.
  eval("s = null");
  EXPECT_EQ(Town::of(t->street)->refCount(), 1u);
}

TEST_F(DispatchBridgeTest, MemberErrorsBecomeScriptErrorsWithTheirDescription) {
  EXPECT_TRUE(eval("var r; try { town.Fail(); } catch (e) { r = e.message + '|' + e.description + '|' + e.source; } r") ==
              Variant::bstr(u"Нет такой улицы|Нет такой улицы|Test.Town"));
  EXPECT_TRUE(eval("var n; try { town.Fail(); } catch (e) { n = e.number; } n") == Variant::i4(DISP_E_EXCEPTION));
  EXPECT_TRUE(reported.empty());
  // Uncaught: the error object carries the description and the script line.
  ASSERT_TRUE(engine->AddCode("function f() {\r\n  var a = 1;\r\n  town.Fail();\r\n}"));
  engine->Run("f", {});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(engine->LastError().description, text::Utf8ToCp1251("Нет такой улицы"));
  EXPECT_EQ(engine->LastError().source, "Test.Town");
  EXPECT_EQ(engine->LastError().number, DISP_E_EXCEPTION);
  EXPECT_EQ(engine->LastError().line, 3);
  // Wrong argument count and a type the member cannot take.
  struct Case {
    const char* call;
    HRESULT number;
  };
  // One case for each way a call can be refused: one argument where Add takes two, text that is no
  // integer for A, a put on Street, which has only a getter, and a name the table lacks.
  for (const Case& c : {Case{"town.Add(1)", DISP_E_BADPARAMCOUNT}, Case{"town.Add('x', 1)", DISP_E_TYPEMISMATCH},
                        Case{"town.Street = 1", DISP_E_MEMBERNOTFOUND}, Case{"town.Nope = 1", HRESULT(0x800A01B6)}}) {
    EXPECT_TRUE(eval(std::string("var n; try { ") + c.call + "; } catch (e) { n = e.number; } n") == Variant::i4(c.number))
        << c.call;
  }
}

TEST_F(DispatchBridgeTest, UnknownMembersAreErrorsExceptConversionProbes) {
  struct Case {
    const char* expr;
    const char16_t* expected;
  };
  // Script engines look up toString and valueOf by themselves when they turn an object into a
  // plain value, so these two read as undefined when missing. Any other unknown name fails while
  // it is being read, before typeof can act, hence "error" even for typeof town.Nope.
  const Case cases[] = {
      {"typeof town.Nope", u"error"},
      {"town.Nope", u"error"},
      {"town.Nope()", u"error"},
      {"town.Nope = 1", u"error"},
      {"typeof town.toString", u"undefined"},
      {"typeof town.valueOf", u"undefined"},
      {"typeof town.Count", u"number"},
  };
  for (const Case& c : cases) {
    std::string code = std::string("var r; try { r = ") + c.expr + "; } catch (e) { r = 'error'; } r";
    EXPECT_TRUE(eval(code) == Variant::bstr(c.expected)) << c.expr;
  }
  // The number is 0x800A01B6 read as a signed 32-bit value, -2146827850.
  EXPECT_TRUE(eval("var d; try { town.Nope; } catch (e) { d = e.description + '|' + e.number + '|' + e.message; } d") ==
              Variant::bstr(u"Object doesn't support this property or method|-2146827850|"
                            u"Object doesn't support this property or method"));
  EXPECT_TRUE(reported.empty());
  ASSERT_TRUE(engine->AddCode("function f() {\r\n  return town.Nope;\r\n}"));
  engine->Run("f", {});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].description, "Object doesn't support this property or method");
  EXPECT_EQ(reported[0].line, 2);
}

TEST_F(DispatchBridgeTest, CyrillicTextReachesTheObjectAsUtf16) {
  ASSERT_TRUE(engine->AddCode(text::Utf8ToCp1251("function name() { town.Name = 'Улица Мира'; return town.Name + '!'; }")));
  EXPECT_TRUE(engine->Run("name", {}) == Variant::bstr(u"Улица Мира!"));
  EXPECT_EQ(t->name, u"Улица Мира");
}

TEST_F(DispatchBridgeTest, ScriptFunctionsHandedToMembersAreCalledBackLater) {
  ASSERT_TRUE(engine->AddCode("var calls = 0;\r\n"
                              "function go() { town.Later(function (n) { calls++; town.Count = n * 2; return 'ok'; }); }"));
  // Later only stores the function, so go has returned by the time fire calls it. With n = 7 the
  // function sets Count to 14 and returns 'ok'; the second call passes no place for a result, and
  // calls still rises to 2.
  engine->Run("go", {});
  ASSERT_EQ(t->callbackValue.vt(), VT_DISPATCH);
  Variant r;
  EXPECT_EQ(t->fire(7, &r), S_OK);
  EXPECT_TRUE(r == Variant::bstr(u"ok"));
  EXPECT_EQ(t->count, 14);
  EXPECT_EQ(t->fire(1, nullptr), S_OK);
  EXPECT_TRUE(eval("calls") == Variant::i4(2));
  // The function comes back to the script as itself.
  EXPECT_TRUE(eval("var f = function () {}; town.Echo(f) === f") == Variant::boolean(true));
  t->echoed.clear();
  EXPECT_TRUE(reported.empty());
}

TEST_F(DispatchBridgeTest, ErrorsOfALaterCallbackAreReportedByTheEngine) {
  ASSERT_TRUE(engine->AddCode("town.Later(function () {\r\n  throw new Error('late');\r\n});"));
  Variant r;
  ExcepInfo ex;
  // No script is running that could catch this, so the error goes two ways: to the caller as
  // DISP_E_EXCEPTION with ex filled in, and to the engine's handler.
  EXPECT_EQ(t->fire(0, &r, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.bstrDescription, u"late");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(engine->LastError().description, "late");
  EXPECT_EQ(engine->LastError().line, 2);
  // Called back synchronously from a script, the error goes to the script.
  ASSERT_TRUE(engine->AddCode("town.Later(function () { throw new Error('inner'); });"));
  // This call comes from the test as well, so the handler gets a second report; ex is left out.
  EXPECT_EQ(t->fire(0, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(DispatchBridgeTest, ScriptObjectsAreDispatchObjectsForMembers) {
  eval("town.Echo({ a: 1, twice: function (x) { return 2 * x; } })");
  // Borrowed from echoed, which keeps the script object alive after Eval has returned. The last
  // Echo in this test replaces echoed, so o must not be used after it.
  IDispatch* o = t->echoed.dispatchVal();
  ASSERT_TRUE(o);
  Variant r;
  EXPECT_EQ(invokeByName(o, u"a", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_TRUE(r == Variant::i4(1));
  EXPECT_EQ(invokeByName(o, u"twice", DISPATCH_METHOD, {Variant::i4(21)}, &r), S_OK);
  EXPECT_TRUE(r == Variant::i4(42));
  // The literal has no member b; putting a value to it succeeds all the same.
  EXPECT_EQ(invokeByName(o, u"b", DISPATCH_PROPERTYPUT, {Variant::bstr(u"x")}), S_OK);
  EXPECT_TRUE(eval("town.Echo(undefined); 1") == Variant::i4(1));
}

TEST_F(DispatchBridgeTest, AResetFromInsideARunLetsTheRunFinishFirst) {
  ASSERT_TRUE(engine->AddCode("function f() {\r\n  town.Hook();\r\n  town.Count = 3;\r\n  return town.Count + 1;\r\n}"));
  // Reset arrives while f is still on the stack. The rest of f must still see town: it sets Count
  // to 3 and returns 3 + 1 = 4. Only afterwards are the object and the globals gone.
  t->onHook = [this] { engine->Reset(); };
  EXPECT_TRUE(engine->Run("f", {}) == Variant::i4(4));
  EXPECT_EQ(t->count, 3);
  EXPECT_EQ(t->refCount(), 1u);  // the old heap went when the run ended
  t->onHook = nullptr;
  EXPECT_TRUE(eval("typeof town") == Variant::bstr(u"undefined"));
  EXPECT_TRUE(reported.empty());
}

TEST_F(DispatchBridgeTest, DeletingTheEngineInsideItsOwnCallIsSafe) {
  // A modal box in the script closes the program, which frees the engine;
  // the script then fails. The call finishes on the kept engine and reports
  // to nobody.
  ASSERT_TRUE(engine->AddCode("function f() {\r\n  town.Hook();\r\n  null.x;\r\n}"));
  t->onHook = [this] { engine.reset(); };
  // The hook empties the unique_ptr in the middle of Run, so the call has to go through a plain
  // pointer. Once Run has returned, raw must not be used again.
  ScriptEngine* raw = engine.get();
  EXPECT_TRUE(raw->Run("f", {}) == Variant());
  EXPECT_EQ(engine, nullptr);
  EXPECT_TRUE(reported.empty());
  t->onHook = nullptr;
  EXPECT_EQ(t->refCount(), 1u);
}

TEST_F(DispatchBridgeTest, CallbacksOutlivingTheEngineAnswerUnexpected) {
  ASSERT_TRUE(engine->AddCode("town.Later(function () { return 1; }); var s = town.Street;"));
  engine.reset();
  // The timer still holds the function; the engine is gone.
  EXPECT_EQ(t->fire(0, nullptr), E_UNEXPECTED);
  t->callbackValue.clear();
  t->street.reset();
}

}  // namespace
