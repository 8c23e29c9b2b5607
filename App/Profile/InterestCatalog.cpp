/*
 * Holds the interest catalog and the background options as function-local constant lists, built
 * once and handed out by reference. It also provides a hash for Category that walks the same
 * fields operator== compares. Callers get the same objects on every call, so references to them
 * stay valid for the rest of the program.
 */
#include "App/Profile/InterestCatalog.h"

#include <QHashFunctions>

namespace InterestCatalog {

// Each entry is a name, a symbol, then its items in display order. The name doubles as the key
// picks are stored under. The same item text may appear in two categories, and one item does
// appear under both the pop-culture and sports categories.
const QList<Category>& categories() {
    // A function-local static: built on first use, safely even when two threads get here at once.
    static const QList<Category> list = {
        {QStringLiteral("TV Shows"),
         QStringLiteral("tv"),
         {QStringLiteral("Grey's Anatomy"), QStringLiteral("The Office"), QStringLiteral("Friends"),
          QStringLiteral("Breaking Bad"), QStringLiteral("Stranger Things"),
          QStringLiteral("Game of Thrones"), QStringLiteral("The Mandalorian"), QStringLiteral("Suits"),
          QStringLiteral("Brooklyn Nine-Nine"), QStringLiteral("The Last of Us"), QStringLiteral("Wednesday"),
          QStringLiteral("House M.D."), QStringLiteral("Ted Lasso"), QStringLiteral("Black Mirror")}},
        {QStringLiteral("Movies"),
         QStringLiteral("film"),
         {QStringLiteral("Harry Potter"), QStringLiteral("Star Wars"), QStringLiteral("The Avengers"),
          QStringLiteral("Inception"), QStringLiteral("The Lord of the Rings"), QStringLiteral("Spider-Man"),
          QStringLiteral("Barbie"), QStringLiteral("Oppenheimer"), QStringLiteral("Interstellar"),
          QStringLiteral("The Dark Knight"), QStringLiteral("Dune"), QStringLiteral("Top Gun"),
          QStringLiteral("Jurassic Park"), QStringLiteral("Frozen")}},
        {QStringLiteral("Cartoons & Anime"),
         QStringLiteral("sparkles.tv"),
         {QStringLiteral("Avatar: The Last Airbender"), QStringLiteral("Naruto"), QStringLiteral("One Piece"),
          QStringLiteral("Pokémon"), QStringLiteral("Demon Slayer"), QStringLiteral("Dragon Ball Z"),
          QStringLiteral("Rick and Morty"), QStringLiteral("SpongeBob"), QStringLiteral("My Hero Academia"),
          QStringLiteral("Attack on Titan"), QStringLiteral("Adventure Time"),
          QStringLiteral("Gravity Falls"), QStringLiteral("The Simpsons"), QStringLiteral("Studio Ghibli")}},
        {QStringLiteral("Fantasy & Sci-Fi"),
         QStringLiteral("wand.and.stars"),
         {QStringLiteral("Hogwarts"), QStringLiteral("Middle-earth"), QStringLiteral("Westeros"),
          QStringLiteral("The Marvel Universe"), QStringLiteral("Star Trek"), QStringLiteral("Percy Jackson"),
          QStringLiteral("Narnia"), QStringLiteral("The Witcher"), QStringLiteral("Dungeons & Dragons"),
          QStringLiteral("Halo"), QStringLiteral("Cyberpunk"), QStringLiteral("Doctor Who")}},
        {QStringLiteral("Pop Culture"),
         QStringLiteral("music.mic"),
         {QStringLiteral("Taylor Swift"), QStringLiteral("Beyoncé"), QStringLiteral("Drake"),
          QStringLiteral("Bad Bunny"), QStringLiteral("Marvel"), QStringLiteral("TikTok"),
          QStringLiteral("Billie Eilish"), QStringLiteral("Olivia Rodrigo"), QStringLiteral("Harry Styles"),
          QStringLiteral("Ariana Grande"), QStringLiteral("Formula 1"), QStringLiteral("Met Gala")}},
        {QStringLiteral("Places"),
         QStringLiteral("globe.americas"),
         {QStringLiteral("New York City"), QStringLiteral("Tokyo"), QStringLiteral("Paris"),
          QStringLiteral("London"), QStringLiteral("Los Angeles"), QStringLiteral("Rome"),
          QStringLiteral("Dubai"), QStringLiteral("Hawaii"), QStringLiteral("Las Vegas"),
          QStringLiteral("San Francisco"), QStringLiteral("Disney World"),
          QStringLiteral("The Grand Canyon")}},
        {QStringLiteral("Sports"),
         QStringLiteral("sportscourt"),
         {QStringLiteral("Basketball"), QStringLiteral("Soccer"), QStringLiteral("Football"),
          QStringLiteral("Baseball"), QStringLiteral("Tennis"), QStringLiteral("Formula 1"),
          QStringLiteral("UFC"), QStringLiteral("Golf"), QStringLiteral("Swimming"),
          QStringLiteral("Volleyball"), QStringLiteral("Track & Field"), QStringLiteral("Esports")}},
        {QStringLiteral("Hobbies"),
         QStringLiteral("paintpalette"),
         {QStringLiteral("Video games"), QStringLiteral("Cooking"), QStringLiteral("Photography"),
          QStringLiteral("Hiking"), QStringLiteral("Painting"), QStringLiteral("Music production"),
          QStringLiteral("Reading"), QStringLiteral("Gym & fitness"), QStringLiteral("Gardening"),
          QStringLiteral("Coding"), QStringLiteral("Travel"), QStringLiteral("Board games")}},
    };
    // Returned by const reference: the list is never copied or changed after it is built.
    return list;
}

// Built on first use like categories; the order is that of the initializer.
const QStringList& backgrounds() {
    static const QStringList list = {QStringLiteral("High school"), QStringLiteral("Undergraduate"),
                                     QStringLiteral("Graduate"), QStringLiteral("Professional"),
                                     QStringLiteral("Lifelong learner")};
    return list;
}

// Seeds with name, symbol and item count, then folds in every item in order. Categories that are
// equal under operator== therefore hash alike, and the same items in a different order generally
// hash apart.
size_t qHash(const Category& category, size_t seed) noexcept {
    // The count goes in before the items, so a category with no items still hashes its name, its
    // symbol and zero.
    seed = qHashMulti(seed, category.name, category.systemImage, category.items.size());
    // qHashRange chains each QString's hash into seed; an empty items list returns seed unchanged.
    return qHashRange(category.items.begin(), category.items.end(), seed);
}

} // namespace InterestCatalog
