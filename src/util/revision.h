#pragma once

namespace zk {

// The engine is built once and serves two language revisions. The setting is
// threaded from the binding through the context to every stage that differs.
enum class Revision { Earlier, Later };

}  // namespace zk
