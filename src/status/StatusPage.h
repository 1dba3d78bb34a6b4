#pragma once

#include <QByteArray>

// The status server's page: HTML with its style sheet and script written into it, from the
// resources (resources/status/), so the page is one request and needs nothing from elsewhere.
namespace StatusPage {
QByteArray html();
} // namespace StatusPage
