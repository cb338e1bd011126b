// Starts the page, once every other script has set itself up.
"use strict";

for (const tab of $$(".tabs button")) {
    tab.onclick = () => {
        for (const each of tab.parentElement.children) {
            setPressed(each, each == tab);
            document.getElementById(each.getAttribute("aria-controls")).hidden = each != tab;
        }
    };
}

Icons.draw(document);
Views.start();
Language.start();
announce("camera");
Session.start();
