// The kind table: every OBJECTTYPE= number creates its own class.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/qt_app.h"
#include "objects/base/kind_table.h"
#include "objects/base/page_objects.h"
#include "pages/objecttypes.h"

namespace ludora {
namespace {

// Creates an object for each entry of ObjectTypes and checks that its Qt class name, with the
// ludora:: prefix, and its ObjType match the entry. The Qt application must exist first because
// the objects are widgets.
TEST(KindTable, EveryTypeCreatesItsClass) {
  test::EnsureQtApp();
  for (const ObjectTypeInfo& info : ObjectTypes()) {
    std::unique_ptr<TLudoraObj> obj(CreateObject(info.number, nullptr));
    ASSERT_NE(obj, nullptr) << info.number;
    EXPECT_EQ(obj->metaObject()->className(), "ludora::" + std::string(info.className)) << info.number;
    EXPECT_EQ(obj->ObjType(), info.number);
  }
  // Numbers outside the table, including one past objtype::kLast, have no kind.
  for (int type : {-1, 0, 1, objtype::kLast + 1}) EXPECT_EQ(FindObjectKind(type), nullptr) << type;
}

}  // namespace
}  // namespace ludora
