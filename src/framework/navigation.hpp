#pragma once

// What a web view may navigate to. The window always stays the application: its main frame shows
// only the application's own pages, a user's click on a web, mail or phone link goes to the
// system's handler through the opener's rules, and pages open no windows of their own.

#include <string>
#include <string_view>

namespace tavlo::framework {

enum class NavigationTarget {
  Frame,      // the main frame or a frame inside the page; the engine does not say which
  NewWindow,  // target "_blank", window.open
};

enum class NavigationTrigger {
  UserLinkClick,  // the user clicked a link
  Other,          // a script, a form, a redirect, a reload, the shell itself
};

struct NavigationRequest {
  std::string window_label;
  std::string url;
  NavigationTarget target = NavigationTarget::Frame;
  NavigationTrigger trigger = NavigationTrigger::Other;
};

enum class NavigationVerdict {
  Load,            // the view goes on with it
  OpenWithSystem,  // the view stays; the URL goes to the opener as if the page had asked
  Refuse,          // the view stays; nothing else happens
};

// The rule over one navigation, taken before any request leaves. A frame shows the application's
// pages or an empty document; main_frame_may_show holds the main frame once more when an answer
// comes, should anything have got past this rule.
[[nodiscard]] NavigationVerdict judge_navigation(const NavigationRequest& request);

// Whether the main frame may show the page at `url`: the application's own pages only.
[[nodiscard]] bool main_frame_may_show(std::string_view url);

}  // namespace tavlo::framework
