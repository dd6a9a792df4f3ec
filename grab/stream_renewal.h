#pragma once

#include <QString>
#include <optional>

#include "http/http_client.h"
#include "http/http_options.h"

namespace lumetta {

// A job's stream found anew, quietly, for a download whose address the
// site no longer accepts (video sites sign their stream addresses and let
// them expire): the job's page is grabbed again and the stream it offers
// now is probed. Nothing when the page cannot be had, offers no stream or
// the probe fails; nobody is told either way.
std::optional<http::ProbedStream> regrabStream(const QString& link, const HttpOptions& http);

}  // namespace lumetta
