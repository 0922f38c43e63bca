#pragma once

// The product's web site and contact mailbox, as the About window shows them.
namespace kestrel {
inline constexpr const char* WebAddress = "https://kestrel.example.org/";
inline constexpr const char* MailAddress = "kestrel@example.org";
} // namespace kestrel
