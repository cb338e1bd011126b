// What every other script uses. Text from the platform reaches the document through textContent only.
"use strict";

const $ = selector => document.querySelector(selector);
const $$ = selector => [...document.querySelectorAll(selector)];

// The scripts tell each other what has happened:
//   language              another one is in use
//   login, logout         the latter while the platform can still be called
//   new-account           before a login as somebody else, or to another server
//   interrupt, resume     before the logout that follows a lost link; after the same account's next login
//   views                 a pane's content has changed, or another pane is selected
//   camera                another one is chosen for searches and the wall
//   write-failure         a recording or a download could not be written
const topics = new EventTarget();
const announce = topic => topics.dispatchEvent(new Event(topic));
const listen = (names, listener) => names.split(" ").forEach(name => topics.addEventListener(name, () => listener()));

function attach(control, handlers) {
    for (const [event, handler] of Object.entries(handlers)) control.attachEvent(event, handler);
}

function onSubmit(form, action) {
    form.onsubmit = event => {
        event.preventDefault();
        action();
    };
}

// Elements

const setPressed = (button, pressed) => button.setAttribute("aria-pressed", Boolean(pressed));

/** Presses the one button of a group that has this value. */
function pressOnly(group, value) {
    for (const button of group.children) setPressed(button, button.value == value);
}

/** Adds a button for each [value, label]. */
function addChoices(group, choices, choose) {
    for (const [value, textContent] of choices) {
        group.append(Object.assign(document.createElement("button"), {value, textContent, onclick: () => choose(value)}));
    }
}

/** Sets the texts of the elements marked data-field. */
function fill(row, fields) {
    for (const [name, text] of Object.entries(fields)) row.querySelector(`[data-field=${name}]`).textContent = text;
}

function newRow(template, fields) {
    const row = document.importNode($(template).content.firstElementChild, true);
    Icons.draw(row);
    Language.translate(row);
    fill(row, fields);
    return row;
}

// The controls' texts

/** The result of a call that answers "error:<code>", or XML with an optional <ret>. */
function parseAnswer(text) {
    if (text.startsWith("error:")) return {code: Number(text.slice(6)) || -1};
    const xml = parseXml(text);
    return {code: xml ? Number(textOf(xml, "ret")) : -1, xml};
}

/** Null if it is malformed. A peer's text may hold control characters, which XML forbids. */
function parseXml(text) {
    const xml = new DOMParser().parseFromString(text.replace(/[\0-\x1F]/g, " "), "text/xml");
    return xml.querySelector("parsererror") ? null : xml;
}

const textOf = (xml, tag) => xml?.querySelector(tag)?.textContent ?? "";

// Times. A stamp is the controls' form: YYYYMMDDhhmmss, local.

const twoDigits = number => String(number).padStart(2, "0");
const dayText = date => [date.getFullYear(), date.getMonth() + 1, date.getDate()].map(twoDigits).join("-");
const timeText = date => [date.getHours(), date.getMinutes(), date.getSeconds()].map(twoDigits).join(":");
const toStamp = date => (dayText(date) + timeText(date)).replace(/\D/g, "");
const fromStamp = stamp => new Date(stamp.replace(/^(....)(..)(..)(..)(..)(..).*/, "$1-$2-$3T$4:$5:$6"));

/** Controls report an end as the largest unsigned number, which a script may see with either sign. */
const isFinished = progress => (progress | 0) == -1;
