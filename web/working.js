// How a sum was found, in words and as a picture of its parts, from the outcome that the program
// hands the page after its result line (src/dialogue/console/console_web.cpp): the two fractions
// as it read them, how many numbers its search for the common denominator tested, and each
// fraction over that denominator. No page here: the view (console-view.js) shows what workingOf
// returns; tests/web/working_test.mjs reads it under node.
//
// Every figure is the program's, as decimal text: a scaled numerator may pass 2^53, where a
// JavaScript number is no longer exact, so nothing here adds or multiplies them. What is derived
// stays within 32 bits, where a number is exact: each factor (the common denominator divided by
// the fraction's own), and the numbers counted from the larger denominator, which are the ones
// after it.
//
// A classic script, as every script of the page (see line-discipline.js): in a page it defines
// self.sommaWorking; under node, its exports.
(function (exports) {
  "use strict";

  // The largest whole number the program computes with: where its search stops.
  const LIMIT = "2147483647";
  // The count listed whole up to this many numbers; beyond, its first three and its last.
  const LISTED_IN_FULL = 6;
  const LISTED_FIRST = 3;
  // A picture where the parts can still be told apart on a phone: at most this many parts in a
  // whole, and each fraction (and the sum) at most this many wholes.
  const MOST_PARTS = 24;
  const MOST_WHOLES = 3;

  // A number as a teacher writes it: a minus sign, not a hyphen.
  function written(number) {
    return number.replace(/^-/, "\u2212");
  }

  function fraction(numerator, denominator) {
    return `${written(numerator)}/${denominator}`;
  }

  // A term of a sum, `shown` as it is written, in brackets when `number` is negative: 3 + (−2),
  // 3/6 + (−2/6).
  function term(number, shown = written(number)) {
    return number.startsWith("-") ? `(${shown})` : shown;
  }

  // The numbers the search tested, from the larger denominator to `last`: all of them when they
  // are few, else the first three and the last.
  function countedNumbers(larger, tested, last) {
    if (tested <= LISTED_IN_FULL) {
      return Array.from({ length: tested }, (_, i) => String(larger + i)).join(", ");
    }
    const first = Array.from({ length: LISTED_FIRST }, (_, i) => String(larger + i));
    return `${first.join(", ")}, \u2026, ${last}`;
  }

  function numbersTested(tested) {
    return tested === 1 ? "1 numero provato" : `${tested} numeri provati`;
  }

  // The steps of the working, each a sentence.
  function steps(outcome) {
    const { firstNumerator, firstDenominator, secondNumerator, secondDenominator, sum } = outcome;
    const first = fraction(firstNumerator, firstDenominator);
    const second = fraction(secondNumerator, secondDenominator);
    const larger = Math.max(Number(firstDenominator), Number(secondDenominator));
    const tested = Number(outcome.candidatesTested);
    const lines = [`Le frazioni: ${first} e ${second}.`];

    if (tested === 0) {
      lines.push(`I denominatori sono uguali: il denominatore comune \u00e8 ${firstDenominator}, ` +
                 "senza contare.");
    } else {
      const last = sum ? sum.commonDenominator : LIMIT;
      lines.push(`Si conta dal denominatore pi\u00f9 grande, ${larger}, finch\u00e9 un numero ` +
                 `\u00e8 divisibile sia per ${firstDenominator} sia per ${secondDenominator}: ` +
                 `${countedNumbers(larger, tested, last)} (${numbersTested(tested)}).`);
      lines.push(sum
        ? `Il denominatore comune \u00e8 ${sum.commonDenominator}.`
        : `Il conteggio si ferma a ${LIMIT}, il numero intero pi\u00f9 grande che il ` +
          "programma pu\u00f2 usare (32 bit): fin l\u00ec nessun numero \u00e8 divisibile per " +
          "entrambi i denominatori, quindi non c'\u00e8 un denominatore comune, n\u00e9 una somma.");
    }
    if (!sum) {
      return lines;
    }

    const common = sum.commonDenominator;
    const rewritten = (numerator, denominator, scaled) => {
      const factor = String(Number(common) / Number(denominator));
      return `${fraction(numerator, denominator)} = ${fraction(scaled, common)}, perch\u00e9 ` +
             `${common} : ${denominator} = ${factor} e ${written(numerator)} \u00d7 ${factor} = ` +
             `${written(scaled)}.`;
    };
    lines.push(rewritten(firstNumerator, firstDenominator, sum.firstScaledNumerator));
    lines.push(rewritten(secondNumerator, secondDenominator, sum.secondScaledNumerator));
    const secondTerm = term(sum.secondScaledNumerator, fraction(sum.secondScaledNumerator, common));
    lines.push(`La somma: ${fraction(sum.firstScaledNumerator, common)} + ${secondTerm} = ` +
               `(${written(sum.firstScaledNumerator)} + ${term(sum.secondScaledNumerator)})/` +
               `${common} = ${fraction(sum.sumNumerator, common)}.`);
    return lines;
  }

  // A bar of whole units side by side, each cut into `denominator` parts, `|numerator|` of them
  // marked (as negative parts where the numerator is), and what it shows in words.
  function bar(numerator, denominator) {
    const n = Number(numerator);
    const d = Number(denominator);
    const marked = Math.abs(n);
    const wholes = Math.max(1, Math.ceil(marked / d));
    const negative = n < 0;
    const parts = d === 1 ? "intera" : `divisa in ${d} parti`;
    const shape = wholes === 1 ? `una barra ${parts}`
      : `${wholes} barre, ${d === 1 ? "intere" : `ciascuna divisa in ${d} parti`}`;
    const kind = negative ? "tratteggiat" : "colorat";
    const which = marked === 0 ? "nessuna colorata"
      : marked === 1 ? `1 ${kind}a` : `${marked} ${kind}e`;
    return {
      label: fraction(numerator, denominator),
      wholes, parts: d, marked, negative,
      description: `${shape}, ${which}${negative ? ", perch\u00e9 negativ" + (marked === 1 ? "a" : "e") : ""}`,
    };
  }

  function withinWholes(numerator, denominator) {
    return Math.abs(Number(numerator)) <= MOST_WHOLES * Number(denominator);
  }

  // The picture, as rows of bars: each fraction in its own parts, the same two in the common
  // denominator's parts, and the sum; none where there are too many parts to see, or wholes to
  // fit.
  function picture(outcome) {
    const { sum } = outcome;
    if (!sum || Number(sum.commonDenominator) > MOST_PARTS ||
        !withinWholes(outcome.firstNumerator, outcome.firstDenominator) ||
        !withinWholes(outcome.secondNumerator, outcome.secondDenominator) ||
        !withinWholes(sum.sumNumerator, sum.commonDenominator)) {
      return null;
    }
    const common = sum.commonDenominator;
    const own = { caption: "Le frazioni",
                  bars: [bar(outcome.firstNumerator, outcome.firstDenominator),
                         bar(outcome.secondNumerator, outcome.secondDenominator)] };
    const over = { caption: `Con il denominatore comune, ${common}`,
                   bars: [bar(sum.firstScaledNumerator, common),
                          bar(sum.secondScaledNumerator, common)] };
    const added = { caption: "La somma", bars: [bar(sum.sumNumerator, common)] };
    // Equal denominators are already the common one: the fractions are not drawn twice.
    return outcome.candidatesTested === "0" ? [own, added] : [own, over, added];
  }

  // The working of one run: its summary, its steps, and its picture (null where there is none).
  function workingOf(outcome) {
    return {
      summary: outcome.sum ? "Come si arriva al risultato" : "Perch\u00e9 non c'\u00e8 un risultato",
      steps: steps(outcome),
      picture: picture(outcome),
    };
  }

  exports.workingOf = workingOf;
})(typeof exports === "object" ? exports : (self.sommaWorking = {}));
