/*
 * Supplies the fixed script text the shell injects into each page load.
 */
#include "app/desktop/page_scripts.hpp"

namespace quorvex::desktop {

const char* shell_page_script() {
    // post turns a throw from the bridge call into a rejected promise, so each .catch covers both.
    // Only _blank links with a web, mail or phone address are intercepted, and the replaced alert
    // returns without waiting.
    return R"JS((function () {
  'use strict';
  var post = function (message) {
    try {
      return window.__QUORVEX_NATIVE__.postMessage(message);
    } catch (e) {
      return Promise.reject(e);
    }
  };
  var onClick = function (event) {
    var target = event.target;
    var link = target && target.closest ? target.closest('a') : null;
    if (!link) return;
    var address = link.getAttribute('href');
    if (!address || link.target !== '_blank') return;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(address)) return;
    event.preventDefault();
    post({ kind: 'opener.openUrl', url: address }).catch(function () {});
  };
  var attach = function () {
    document.body.addEventListener('click', onClick);
  };
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', attach);
  } else {
    attach();
  }
  window.alert = function (message) {
    post({ kind: 'dialog.message', message: String(message) }).catch(function () {});
  };
})();)JS";
}

}  // namespace quorvex::desktop
