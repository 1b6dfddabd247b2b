#pragma once

// Message templates of diagnostics, in one place: call sites name a template
// and never spell message text inline. Templates pass through the formatter,
// so a literal brace is written doubled.
namespace zk::errors {

}  // namespace zk::errors
