#pragma once

namespace zk {

// The record of every generic instance made in one compilation context,
// shared by all resolvers of that context. Its tables and operations belong
// to generic instantiation and are added there; start-up only needs the
// record to exist.
class GenericResolver {};

}  // namespace zk
