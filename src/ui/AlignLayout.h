#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace kestrel::ui {

// Places the children of one container the way the designed forms do, each time the
// container is resized:
// - anchors: a child anchored to the bottom (or right) edge but not to the top (or left)
//   keeps its distance from that edge; anchored to both, it stretches. Children are anchored
//   left and top unless told otherwise. A child moved by code keeps its new distance.
// - alignment: aligned children fill the container's client rectangle (the container minus
//   `inset` on every side) in the order top, bottom, left, client; each keeps its own height
//   (top, bottom) or width (left).
// The layout is a child of the container and lives as long as it.
class AlignLayout : public QObject {
    Q_OBJECT
public:
    enum class Align { Top, Bottom, Left, Client };

    explicit AlignLayout(QWidget* container, int inset = 0);

    // The children are placed in the order in which they were added. Expects a child of the
    // container.
    void setAlign(QWidget* child, Align align);
    void setAnchors(QWidget* child, Qt::Edges edges);

    // Applies the alignment to the container's current size at once.
    void realign();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Aligned {
        QPointer<QWidget> widget;
        Align align;
    };
    struct Anchored {
        QPointer<QWidget> widget;
        Qt::Edges edges;
    };
    void syncAnchors();
    void applyAnchors(QSize delta);

    QWidget* container_;
    int inset_;
    QSize lastSize_;
    QList<Aligned> aligned_;
    QList<Anchored> anchored_;
};

} // namespace kestrel::ui
