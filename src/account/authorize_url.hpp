#pragma once
// The server's authorisation address that the browser login opens.
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::account {

// base_url + "/oauth2/authorize", read the way a browser reads an address (blanks around it
// and line breaks in it dropped, blanks, non-ASCII letters and other bytes a URI cannot
// carry percent-encoded, scheme in lower case, dot segments and the default port removed),
// with the six login query pairs in their fixed order. A base that is no absolute address
// gives "Ungültige Server-Adresse: " and what is wrong with it.
std::expected<std::string, std::string> authorize_url(std::string_view base_url,
                                                      std::string_view redirect_uri,
                                                      std::string_view challenge, std::string_view state);

}  // namespace quorvel::account
