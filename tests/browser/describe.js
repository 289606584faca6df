// Runs in a page once it has loaded, pictures and all: for every img element
// its src attribute and the width of the picture that loaded (0 when none
// did), whatever else the body holds, and signs of a script having run. The
// file is one function expression, which the browser drivers call.
function describe() {
  const images = [...document.images];
  return {
    images: images.map(i => ({src: i.getAttribute("src"), width: i.naturalWidth})),
    others: [...document.body.childNodes].filter(n => n.nodeName !== "IMG")
        .map(n => n.nodeName + (n.textContent ? ":" + n.textContent : "")),
    attributes: images.filter(i => i.attributes.length !== 1 || !i.hasAttribute("src"))
        .map(i => i.outerHTML),
    head: document.head.childNodes.length,
    title: document.title,
    scripts: document.scripts.length,
  };
}
