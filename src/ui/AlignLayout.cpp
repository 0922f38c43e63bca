/*
 * Keeps the children of a container in place when it is resized, by two rules run from one event
 * filter. syncAnchors moves or stretches anchored children by the change since lastSize_, starting
 * from their present geometry, while realign works out the aligned children afresh from the
 * container's rectangle. Anchors are applied first, so realign has the last word on a child that
 * is in both lists.
 */
#include "ui/AlignLayout.h"

#include <QEvent>

namespace kestrel::ui {

AlignLayout::AlignLayout(QWidget* container, int inset)
    : QObject(container), container_(container), inset_(inset), lastSize_(container->size()) {
    container->installEventFilter(this);
}

void AlignLayout::setAlign(QWidget* child, Align align) {
    aligned_.append({child, align});
    realign();
}

void AlignLayout::setAnchors(QWidget* child, Qt::Edges edges) {
    // Distances count from the container's size at this moment.
    syncAnchors();
    // A child already listed gets new edges in its old entry; a second entry would shift it twice
    // at each resize.
    for (auto& a : anchored_)
        if (a.widget == child) {
            a.edges = edges;
            return;
        }
    anchored_.append({child, edges});
}

bool AlignLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) {
        syncAnchors();
        realign();
    }
    // The event is only observed: false lets it go on to the container itself.
    return false;
}

void AlignLayout::syncAnchors() {
    // Compared with the size last seen rather than the event's old size: a hidden
    // container's resize events arrive late and merged.
    const QSize size = container_->size();
    if (size != lastSize_) {
        applyAnchors(size - lastSize_);
        lastSize_ = size;
    }
}

void AlignLayout::applyAnchors(QSize delta) {
    for (const auto& a : anchored_) {
        if (!a.widget)
            continue;
        QRect r = a.widget->geometry();
        // With the container 50 wider, a child anchored right only moves from left 300 to 350,
        // while one anchored left and right grows from width 80 to 130. Without RightEdge nothing
        // changes horizontally.
        if (a.edges & Qt::RightEdge) {
            if (a.edges & Qt::LeftEdge)
                r.setWidth(r.width() + delta.width());
            else
                r.moveLeft(r.left() + delta.width());
        }
        if (a.edges & Qt::BottomEdge) {
            if (a.edges & Qt::TopEdge)
                r.setHeight(r.height() + delta.height());
            else
                r.moveTop(r.top() + delta.height());
        }
        a.widget->setGeometry(r);
    }
}

void AlignLayout::realign() {
    QRect client = container_->rect().adjusted(inset_, inset_, -inset_, -inset_);
    // One pass for each kind, each taking its strip off client, so a top child added last still
    // spans the full width above a left child added first.
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Client}) {
        for (const auto& a : aligned_) {
            if (!a.widget || a.align != pass)
                continue;
            QWidget* w = a.widget;
            switch (pass) {
            case Align::Top:
                w->setGeometry(client.left(), client.top(), client.width(), w->height());
                client.setTop(client.top() + w->height());
                break;
            case Align::Bottom:
                // QRect::bottom() is the last row inside the rectangle, hence the + 1. With client
                // rows 5 to 94, a child 20 high starts at 75 and covers 75 to 94, and the new
                // bottom is 74.
                w->setGeometry(client.left(), client.bottom() + 1 - w->height(), client.width(),
                               w->height());
                client.setBottom(client.bottom() - w->height());
                break;
            case Align::Left:
                w->setGeometry(client.left(), client.top(), w->width(), client.height());
                client.setLeft(client.left() + w->width());
                break;
            case Align::Client:
                // Nothing is taken off client here, so several Client children get the same
                // rectangle.
                w->setGeometry(client);
                break;
            }
        }
    }
}

} // namespace kestrel::ui
