#pragma once
// The wire protocol between the app and the sign-in service, in one place.
//
// Address. The service's base address B is derived from the publishable key, so configuration is
// only the key:  "pk_test_" or "pk_live_" + base64url( authority [ "/" path ] ) [ "$" ]
// e.g. pk_test_MTI3LjAuMC4xOjg3NjUvYXV0aA (= "127.0.0.1:8765/auth"). Loopback hosts use http, every
// other host https. The key is public; logging its first 20 characters is fine.
//
// Every request: JSON bodies (UTF-8), "Accept: application/json", "X-Kv-Publishable-Key: <key>".
// Failures: a non-2xx status with {"errors": [{"code": "...", "message": "text for users"}]}.
//
// Records (snake_case keys):
//   User      {id, first_name?, last_name?, image_url?, primary_email_address?}
//   Session   {id, secret, user: User, token: {jwt, expires_in}}   ("secret" only when created)
//   SignIn    {id, status, identifier, supported_second_factors: [{strategy, safe_identifier?}]}
//   SignUp    {id, status, email_address, unverified_fields: [...]}
//
// Sign-in and sign-up (no credentials needed):
//   POST B/v1/sign_ins                                {identifier, password}  -> {sign_in, session?}
//   POST B/v1/sign_ins/{id}/prepare_second_factor     {strategy}              -> {sign_in}
//   POST B/v1/sign_ins/{id}/attempt_second_factor     {strategy, code}        -> {sign_in, session?}
//   POST B/v1/sign_ups                                {email_address, password} -> {sign_up}
//   POST B/v1/sign_ups/{id}/prepare_verification      {strategy: "email_code"} -> {sign_up}
//   POST B/v1/sign_ups/{id}/attempt_verification      {strategy: "email_code", code} -> {sign_up, session?}
//   A session in an answer means the user is now signed in.
//
// Google (OAuth 2 authorisation code with PKCE S256 and a loopback redirect, RFC 8252):
//   browser: GET B/v1/oauth/google/authorize?response_type=code&redirect_uri=http://127.0.0.1:<p>/cb
//            &state=<random>&code_challenge=<S256>&code_challenge_method=S256
//            ... the service redirects to redirect_uri?code=…&state=… or ?error=access_denied&state=…
//   POST B/v1/oauth/google/token                      {code, code_verifier, redirect_uri} -> {session}
//
// Session-scoped calls carry "Authorization: Bearer <session secret>"; 401 means the session ended:
//   POST   B/v1/session/tokens  {}  -> {jwt, expires_in}   a fresh access token for the backend
//   GET    B/v1/session             -> {session: {id, user}}   re-sync the client state
//   DELETE B/v1/session             -> {}                  sign out
//   DELETE B/v1/session/user        -> {}                  delete the signed-in user
#include <QString>
#include <QUrl>

#include <optional>

namespace kv::auth::protocol {

inline constexpr auto kPublishableKeyHeader = "X-Kv-Publishable-Key";

// The service address a publishable key names, or nullopt when the key is not one of ours.
std::optional<QUrl> serviceUrlFromPublishableKey(const QString& key);

// The publishable key for a service address (dev tooling and tests); `live` picks "pk_live_".
QString publishableKeyFor(const QUrl& serviceUrl, bool live = false);

} // namespace kv::auth::protocol
