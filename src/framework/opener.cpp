#include "framework/opener.hpp"

namespace tavlo::framework {

std::string link_interception_script() {
  // A primary-button click (no Meta, no Alt) on a link with an href that opens a new window
  // (target "_blank", or Ctrl/Shift held) goes to the system's handler when its protocol is one
  // the opener knows; a click the page already cancelled is left alone.
  return R"JS((() => {
  const protocols = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start ? start.closest("a[href]") : null;
    if (!link) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, window.location.href); } catch { return; }
    if (!protocols.has(url.protocol)) return;
    const shell = window.__TAVLO_SHELL__;
    if (!shell) return;
    event.preventDefault();
    shell.invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();)JS";
}

}  // namespace tavlo::framework
