#pragma once

// Generated Rust source shared by the parsing and cache benchmarks.

#include <string>

namespace vyr::bench {

// Ten lines per item, every item distinct so no two subtrees are alike.
inline std::string rust_items(int items) {
  std::string s;
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    s += "/// Holds the state of item " + n + ".\n";
    s += "#[derive(Debug, Clone)]\n";
    s += "pub struct Item" + n + " { value: u64, name: String }\n";
    s += "impl Item" + n + " {\n";
    s += "    pub fn compute(&self, factor: u64) -> Option<u64> {\n";
    s += "        let scaled = self.value.checked_mul(factor)?; // may overflow\n";
    s += "        println!(\"{} -> {}\", self.name, scaled);\n";
    s += "        if scaled > " + n + " { Some(scaled) } else { None }\n";
    s += "    }\n";
    s += "}\n";
  }
  return s;
}

}  // namespace vyr::bench
