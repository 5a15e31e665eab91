/*
 * Tests the shared registry that maps variable names to the page objects showing them. It covers
 * which bracketed names a text shows and which objects are listed under a name. It also checks how
 * a change reaches a bound check box through the page notification. Registrations follow SetTxt
 * and end when the object is deleted.
 */
#include <gtest/gtest.h>

#include "object_fixture.h"
#include "objects/kinds/check_box.h"
#include "objects/base/page_objects.h"
#include "objects/base/variable_watch.h"

using namespace ludora;
using test::PageFixture;

TEST(VariableWatch, NamesShownInAText) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Score : [Score] / [max]", {"[SCORE]", "[MAX]"}},
      {"[Arr[i]] and [Score] [score]", {"[I]", "[SCORE]"}},
      {"no variables ] [", {}},
      {"[]", {"[]"}},
  };
  // Names come out upper-cased, in order of first appearance, once each whatever their case. In
  // "[Arr[i]]" only the innermost "[I]" counts, brackets that do not pair give nothing, and "[]"
  // is itself a name.
  for (const auto& [text, names] : cases) EXPECT_EQ(VariableWatchers::NamesShownIn(text), names) << text;
}

TEST(VariableWatch, ChangesReachOnlyTheObjectsThatFollowThem) {
  PageFixture page(
      "OBJECTTYPE=3\nNAME=Shows\nX=0\nY=0\nW=80\nH=20\nTEXT=Points [Score]\n"
      "OBJECTTYPE=12\nNAME=Bound\nX=0\nY=30\nW=80\nH=20\nTEXT=Son\nVARNAME=Sound\n"
      "OBJECTTYPE=3\nNAME=Plain\nX=0\nY=60\nW=80\nH=20\nTEXT=Rien\n");
  auto* shows = page.Obj("Shows");
  auto* bound = page.Obj("Bound");
  ASSERT_TRUE(shows && bound && page.Obj("Plain"));
  // Lookups use the upper-cased name, so "[Score]" in the text is found under "[SCORE]". Plain
  // shows no variable and is listed nowhere.
  EXPECT_EQ(VariableWatchers::Instance().Watching("[SCORE]"), std::vector<TLudoraObj*>{shows});
  EXPECT_EQ(VariableWatchers::Instance().Watching("[SOUND]"), std::vector<TLudoraObj*>{bound});
  // A bound check box follows its variable through the notification.
  page.host.vars().SetVariable("[Sound]", "Checked");
  // The variable is set first and the page notified second, so the check box reads the new value
  // and turns to state 1.
  NotifyPage(page.bg.get(), "[SOUND]", "Checked");
  EXPECT_EQ(qobject_cast<TLudoraCheckBox*>(bound)->State(), 1);
  // A new text follows other variables; a freed object follows none.
  shows->SetTxt("Vies [Lives]");
  EXPECT_TRUE(VariableWatchers::Instance().Watching("[SCORE]").empty());
  EXPECT_EQ(VariableWatchers::Instance().Watching("[LIVES]"), std::vector<TLudoraObj*>{shows});
  // Deleting the object removes it from every list it was in.
  delete shows;
  EXPECT_TRUE(VariableWatchers::Instance().Watching("[LIVES]").empty());
}
