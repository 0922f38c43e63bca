// The paths by which the roles' rights reach a grantee, found from the memberships alone: a
// graph of roles that loops, one that branches widely, and the default roles' rule.
#include "editor/ObjectKind.h"
#include "editor/RoleGraph.h"

#include <QTest>

using namespace kestrel::editor;

namespace {

// Makes `member` a member of each of `roles` ("R" a plain membership, "*R" a default role).
void grant(RoleGraph& graph, const Grantee& member, const QStringList& roles) {
    std::vector<RoleMembership> memberships;
    for (const QString& role : roles)
        memberships.push_back({role.startsWith('*') ? role.mid(1) : role,
                               false,
                               true,
                               false,
                               role.startsWith('*'),
                               {}});
    graph.setMemberships(member, memberships);
}

Grantee role(const QString& name) {
    return {name, GranteeKind::Role, false};
}

QStringList texts(const std::vector<RightSource>& sources) {
    QStringList lines;
    for (const RightSource& source : sources)
        lines << rightSourceText(source);
    lines.sort();
    return lines;
}

} // namespace

class TestRoleGraph : public QObject {
    Q_OBJECT
private slots:
    // Roles granted to each other in a ring (the server refuses to make one, but a graph read
    // while another session changes it may hold one): every role is reached once per path and
    // the walk ends.
    void ringOfRoles() {
        RoleGraph graph;
        const Grantee kate{QStringLiteral("KATE"), GranteeKind::User, false};
        grant(graph, kate, {"A"});
        grant(graph, role("A"), {"B"});
        grant(graph, role("B"), {"C"});
        grant(graph, role("C"), {"A"});
        const RoleReach reach = graph.reach(kate);
        QCOMPARE(reach.roles(), (QStringList{"A", "B", "C"}));
        QCOMPARE(texts(reach.sourcesOf("C")),
                 QStringList{"Через роли A → B → C (действует при подключении с ролью A)"});
        // From a role of the ring: the others, never itself.
        const RoleReach fromB = graph.reach(role("B"));
        QCOMPARE(fromB.roles(), (QStringList{"C", "A"}));
        QCOMPARE(texts(fromB.sourcesOf("A")),
                 QStringList{"Через роли C → A (действует при подключении с ролью B)"});
    }

    // A right through two paths is told by both; a path is in effect at every connection only
    // when every membership on it is a default role.
    void twoPathsAndDefaults() {
        RoleGraph graph;
        const Grantee kate{QStringLiteral("KATE"), GranteeKind::User, false};
        grant(graph, kate, {"*DEF", "AUD"});
        grant(graph, role("DEF"), {"*READ", "X"});
        grant(graph, role("AUD"), {"READ"});
        const RoleReach reach = graph.reach(kate);
        QCOMPARE(texts(reach.sourcesOf("READ")),
                 (QStringList{"Через роли AUD → READ (действует при подключении с ролью AUD)",
                              "Через роли по умолчанию DEF → READ (действует при каждом "
                              "подключении)"}));
        QCOMPARE(texts(reach.sourcesOf("X")),
                 QStringList{"Через роли DEF → X (действует при подключении с ролью DEF)"});
        QCOMPARE(texts(reach.sourcesOf("PUBLIC")), QStringList{"Через PUBLIC"});
        // A role the graph does not know (granted since it was read): a membership of its own.
        QCOMPARE(texts(reach.sourcesOf("NEW")),
                 QStringList{"Через роль NEW (действует при подключении с этой ролью)"});
        // Routines, triggers and views are members of no role.
        QVERIFY(
            graph.reach({QStringLiteral("KATE"), GranteeKind::Procedure, false}).roles().isEmpty());
    }

    // Every role granted to every other: the paths of a role stop at MaxPaths, and the walk
    // stays small.
    void denseGraphIsBounded() {
        RoleGraph graph;
        QStringList all;
        for (int i = 0; i < 12; ++i)
            all << QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
        const Grantee kate{QStringLiteral("KATE"), GranteeKind::User, false};
        grant(graph, kate, all);
        for (const QString& name : all)
            grant(graph, role(name), all);
        const RoleReach reach = graph.reach(kate);
        QCOMPARE(reach.roles().size(), all.size());
        for (const QString& name : all)
            QVERIFY(int(reach.sourcesOf(name).size()) <= RoleGraph::MaxPaths);
        QCOMPARE(reach.sourcesOf("R05").front().via, QStringList()); // the direct one first
    }
};

QTEST_APPLESS_MAIN(TestRoleGraph)
#include "tst_rolegraph.moc"
