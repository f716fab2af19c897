#pragma once
// Runs a group of statements on the main connection as one transaction:
// either every change reaches the file or none does.
#include <QString>

#include <functional>

namespace Db {

// Runs `body` inside a transaction and commits it. An exception thrown by
// `body` (a DatabaseError, say) or a failed commit undoes everything; the
// return value is then the reason, and empty on success. Refused (nothing
// runs) while another transaction is open on the connection. No GUI events
// may be processed inside `body`.
QString InTransaction(const std::function<void()> &body);

} // namespace Db
