// The page's words come from the configuration manager's language files: lines of key=text, with {0}, {1}... for values.
"use strict";

const Language = (() => {
    const FALLBACK = "en";
    // The attribute that names a key, and the attribute that takes its text.
    const TARGETS = {tip: "title", hint: "placeholder", empty: "aria-label"};

    const parse = file => [...(file ?? "").matchAll(/([\w.]+)=(.*)/g)].map(([, key, text]) => [key, text]);
    const languages = new Map(parse(config.GetListofSource()));
    let texts = new Map();

    const has = key => texts.has(key);
    /** A value may be a function that gives it, so that a text kept for later follows the language too. */
    const valueOf = value => typeof value == "function" ? value() : value;
    const text = (key, ...values) => (texts.get(key) ?? key).replace(/\{(\d)\}/g, (_, index) => valueOf(values[index]));
    const textsOf = (prefix, names) => names.map(name => text(`${prefix}.${name}`));

    function translate(root) {
        for (const element of root.querySelectorAll("[data-text]")) {
            element.replaceChildren(...element.querySelectorAll("svg"), text(element.dataset.text));
        }
        for (const [mark, attribute] of Object.entries(TARGETS)) {
            for (const element of root.querySelectorAll(`[data-${mark}]`)) {
                element.setAttribute(attribute, text(element.dataset[mark]));
            }
        }
    }

    function use(language) {
        texts = new Map([FALLBACK, language].flatMap(each => parse(config.GetSrcofLang(each))));
        document.documentElement.lang = language;
        pressOnly($("#languages"), language);
        translate(document);
        announce("language");
    }

    function start() {
        addChoices($("#languages"), languages, language => {
            use(language);
            Settings.remember({language});
        });
        use([Settings.last.language, navigator.language.slice(0, 2)].find(each => languages.has(each)) ?? FALLBACK);
    }

    return {start, has, text, textsOf, translate};
})();
