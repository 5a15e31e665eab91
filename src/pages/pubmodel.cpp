/*
 * Stores object properties in a vector searched linearly, walks object trees depth first without
 * recursion, and finds pages by name without regard to case.
 */
#include "pages/pubmodel.h"

namespace ludora {

ObjectDesc::~ObjectDesc() {
  // Children move into a work list, and each popped node hands over its own children before it is
  // destroyed. No destructor call nests another, so deep nesting cannot exhaust the stack.
  std::vector<std::unique_ptr<ObjectDesc>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<ObjectDesc> o = std::move(pending.back());
    pending.pop_back();
    for (auto& c : o->children) pending.push_back(std::move(c));
    o->children.clear();
  }
}

void ObjectDesc::Set(std::string_view property, PropValue value) {
  for (auto& p : props) {
    if (p.first == property) {
      p.second = std::move(value);
      return;
    }
  }
  props.emplace_back(property, std::move(value));
}

const PropValue* ObjectDesc::Find(std::string_view property) const {
  for (const auto& p : props)
    if (p.first == property) return &p.second;
  return nullptr;
}

std::int32_t ObjectDesc::Int(std::string_view property, std::int32_t fallback) const {
  const PropValue* v = Find(property);
  // A Boolean reads as its 0 or 1, while a text value counts as unset and yields the fallback.
  return v && v->kind != PropValue::Kind::kText ? v->i : fallback;
}

bool ObjectDesc::Bool(std::string_view property, bool fallback) const {
  const PropValue* v = Find(property);
  return v && v->kind != PropValue::Kind::kText ? v->i != 0 : fallback;
}

const std::string& ObjectDesc::Text(std::string_view property) const {
  static const std::string empty;
  const PropValue* v = Find(property);
  return v && v->kind == PropValue::Kind::kText ? v->s : empty;
}

void ForEachObjectDesc(const std::vector<std::unique_ptr<ObjectDesc>>& objects,
                       const std::function<bool(const ObjectDesc&, std::size_t)>& f) {
  std::vector<std::pair<const std::vector<std::unique_ptr<ObjectDesc>>*, std::size_t>> stack;
  stack.emplace_back(&objects, 0);
  while (!stack.empty()) {
    auto& [list, i] = stack.back();
    if (i >= list->size()) {
      stack.pop_back();
      continue;
    }
    // i++ advances this level's resume index before a child level is pushed, so once the children
    // are done the walk goes on with the next sibling. The depth passed to f is the stack size
    // less one.
    const ObjectDesc& d = *(*list)[i++];
    if (!f(d, stack.size() - 1)) return;
    if (!d.children.empty()) stack.emplace_back(&d.children, 0);
  }
}

int Publication::FindPageByName(std::string_view name) const {
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (AnsiSameText(pages[i].name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace ludora
