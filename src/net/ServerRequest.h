#pragma once

#include <QNetworkRequest>
#include <QUrl>

class QNetworkReply;

namespace vendorcenter {

// A request to the server page. Credentials in the address (a server base
// such as "http://user:password@host:port") go out with the first request as
// Basic authentication in UTF-8; left to the network layer they would wait for
// a 401 and go as Latin-1.
QNetworkRequest serverRequest(QUrl target, int timeoutMs);

// Aborts the reply once more than `maxBytes` have arrived.
void abortWhenLargerThan(QNetworkReply *reply, qint64 maxBytes);

} // namespace vendorcenter
