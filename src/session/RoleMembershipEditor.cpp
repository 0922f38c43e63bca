#include "session/RoleMembershipEditor.h"

#include "core/Error.h"
#include "session/Session.h"

#include <algorithm>

namespace kestrel::session {

void RoleMembershipEditor::clear() {
    subject_ = Subject::None;
    grantee_.clear();
    reason_.clear();
    roles_.clear();
}

void RoleMembershipEditor::read(const QString& userText) {
    clear();
    if (!session_.dbMain.connected())
        return;
    QString grantee;
    try {
        grantee = session_.host.granteeNameOf(userText);
    } catch (const Error& error) {
        subject_ = Subject::Unnamed;
        reason_ = error.message();
        return;
    }
    readGrantee(grantee);
}

void RoleMembershipEditor::readGrantee(const QString& grantee) {
    std::vector<editor::RoleMembership> roles = readRoles(grantee);
    const bool isRole =
        std::any_of(roles.begin(), roles.end(),
                    [&](const editor::RoleMembership& r) { return r.role == grantee; });
    grantee_ = grantee;
    if (isRole && !rolesForRoles()) {
        subject_ = Subject::Role;
        roles_.clear();
        return;
    }
    if (isRole) // no role is granted to itself
        roles.erase(
            std::remove_if(roles.begin(), roles.end(),
                           [&](const editor::RoleMembership& r) { return r.role == grantee; }),
            roles.end());
    subject_ = Subject::Grantee;
    roles_ = std::move(roles);
}

std::vector<editor::RoleMembership> RoleMembershipEditor::readRoles(const QString& grantee) {
    if (auto read = session_.takeRoleMemberships(grantee))
        return std::move(*read);
    const std::pair<int, int> wanted{session_.dialect(), session_.odsMajorVersion()};
    if (!query_ || queryFor_ != wanted) {
        query_ = std::make_unique<db::Query>(session_.dbMain, session_.trMain);
        editor::setUpRoleMembershipsQuery(*query_, wanted.first, wanted.second);
        queryFor_ = wanted;
    }
    return editor::readRoleMemberships(*query_, grantee);
}

void RoleMembershipEditor::setMember(int index, bool member) {
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.member == member)
        return;
    change(editor::roleMembershipStatement(member, role.role, grantee_, session_.dialect()));
}

bool RoleMembershipEditor::rolesForRoles() const {
    return session_.odsMajorVersion() >= editor::Firebird4Ods;
}

bool RoleMembershipEditor::defaultRoles() const {
    return session_.odsMajorVersion() >= editor::Firebird4Ods;
}

void RoleMembershipEditor::setDefault(int index, bool makeDefault) {
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.defaultRole == makeDefault || !role.member || !defaultRoles())
        return;
    change(editor::defaultRoleStatement(makeDefault, role.role, grantee_, session_.dialect()));
}

void RoleMembershipEditor::change(const QString& sql) {
    const QString grantee = grantee_;
    try {
        session_.host.execStatement(sql);
    } catch (...) {
        try {
            readGrantee(grantee);
        } catch (const std::exception&) {
            // The reading failed too: roles() keeps what was shown before the change.
        }
        throw;
    }
    try {
        readGrantee(grantee);
    } catch (...) {
        clear(); // the change went through: what was shown before is no longer so
        throw;
    }
}

} // namespace kestrel::session
