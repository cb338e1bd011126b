// Line icons on a grid of 24, drawn into the elements marked data-icon.
"use strict";

const Icons = {
    PATHS: {
        area: "M4 4h16v16H4zM4 9.3h16M4 14.7h16M9.3 4v16M14.7 4v16",
        brand: "M2 12c5-9 15-9 20 0c-5 9-15 9-20 0zM9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0",
        camera: "M3 7h12v10H3zM15 11l6-3v8l-6-3",
        close: "M7 7l10 10M17 7L7 17",
        down: "M6 9l6 6l6-6",
        download: "M12 4v11M7 10l5 5l5-5M5 20h14",
        folder: "M3 6h6l2 2h10v11H3z",
        fullScreen: "M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5",
        left: "M15 6l-6 6l6 6",
        logout: "M10 4H5v16h5M10 12h10M16 8l4 4l-4 4",
        minus: "M6 12h12",
        pause: "M8 5v14M16 5v14",
        play: "M7 5l12 7l-12 7z",
        plus: "M6 12h12M12 6v12",
        power: "M12 3v9M7 6a8 8 0 1 0 10 0",
        record: "M4 12a8 8 0 1 0 16 0a8 8 0 1 0-16 0M10 12a2 2 0 1 0 4 0a2 2 0 1 0-4 0M11 12h2",
        refresh: "M19 14a7.3 7.3 0 1 1-1-6l2 2M20 4v6h-6",
        reverse: "M17 5L5 12l12 7z",
        right: "M9 6l6 6l-6 6",
        search: "M4 10.5a6.5 6.5 0 1 0 13 0a6.5 6.5 0 1 0-13 0M15.5 15.5L20 20",
        snapshot: "M3 8h4l2-3h6l2 3h4v11H3zM9 13a3 3 0 1 0 6 0a3 3 0 1 0-6 0",
        sound: "M3 9h4l5-4v14l-5-4H3zM16 9c1.5 2 1.5 4 0 6M19 6c3 4 3 8 0 12",
        step: "M5 6l9 6l-9 6zM18 5v14",
        stop: "M7 7h10v10H7z",
        talk: "M9 6a3 3 0 0 1 6 0v5a3 3 0 0 1-6 0zM5 11a7 7 0 0 0 14 0M12 18v3",
        up: "M6 15l6-6l6 6",
    },

    set(element, name) {
        if (!element.querySelector("svg")) element.insertAdjacentHTML("afterbegin", `<svg viewBox="0 0 24 24"><path/></svg>`);
        element.querySelector("path").setAttribute("d", Icons.PATHS[name]);
    },

    draw(root) {
        for (const element of root.querySelectorAll("[data-icon]")) Icons.set(element, element.dataset.icon);
    },
};
