#pragma once
// The loads of the page in the web view. Each load has a token, known only to
// the bridge script stamped into that load's document, and its own range of
// call and channel numbers. A message is heard only with the current token; an
// answer is delivered only to the load whose numbers it carries.
#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::gtk {

class PageLoads {
 public:
  // Numbers of one load: above `first`, below first + kNumbersPerLoad. Every
  // number stays below 2^53, so that the page counts them exactly.
  static constexpr std::uint64_t kNumbersPerLoad = std::uint64_t{1} << 32;

  struct Load {
    std::string token;
    std::uint64_t first = 0;
  };

  // A load of the page starts; the document on show keeps its own load until
  // the new one replaces it (commit). The returned load is what its script is
  // stamped with.
  const Load& start(std::string token);
  // The started load's document has replaced the one on show.
  void commit();

  // True for a call posted by the document on show.
  bool accepts(std::string_view token, std::uint64_t id) const;
  // True when a call id or channel number belongs to the document on show.
  bool is_current(std::uint64_t number) const;

 private:
  Load current_;
  Load started_;
  bool has_current_ = false;
  bool has_started_ = false;
  std::uint64_t loads_ = 0;
};

}  // namespace velisk::gtk
