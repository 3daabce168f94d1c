// SPDX-License-Identifier: MIT
#pragma once
// A small JSON reader for the trace lines in tests.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lvtest {

struct Json {
  enum Kind { Null, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  std::vector<std::string> order;  // keys in the order written

  // Unlike the map's own operator, this never adds a missing key.
  const Json& operator[](const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) throw std::out_of_range("no key " + key);
    return it->second;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  // Goes through a double: fractions are cut toward zero, and whole numbers are exact up to 2^53.
  long long Int() const { return static_cast<long long>(number); }
  // Text, numbers and null have no fields, so they give 0.
  size_t size() const { return kind == Array ? items.size() : fields.size(); }

  static Json Parse(const std::string& s);
};

}  // namespace lvtest
