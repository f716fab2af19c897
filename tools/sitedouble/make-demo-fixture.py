#!/usr/bin/env python3
"""Makes the site double's demo fixture from the hand-written demo-input.json:
the won lists of the demo accounts (titles, prices, end times and sellers
drawn from the input's words), navi messages for most won auctions (1 to 8
each, both ways, a buyer and a seller settling address, payment and
shipping), winners tables with a quantity above 1 for some, and the immediate
purchases of the first account outside its won list. The same input always
gives the same fixture. The build runs it (the fixture lands in the build
folder); by hand:

    python3 tools/sitedouble/make-demo-fixture.py tools/sitedouble/demo-input.json fixture.json
"""
import datetime
import json
import random
import re
import sys

SUBJECT_ADDRESS = "送付先住所、支払い、発送などについて"
SUBJECT_PAID = "支払いが完了しました"
SUBJECT_RECEIVED = "商品を受け取りました"
SUBJECT_OTHER = "その他"

ADDRESSES = [
    ("〒150-0001", "東京都渋谷区神宮前1−2−3 メゾン神宮前201", "山田 花子", "03-1234-5678"),
    ("〒530-0001", "大阪府大阪市北区梅田2−4−9 ㈱梅田企画 気付", "佐藤 健一", "06-2345-6789"),
    ("〒460-0008", "愛知県名古屋市中区栄3−5−12", "鈴木 美咲", "052-345-6789"),
    ("〒980-0021", "宮城県仙台市青葉区中央1−1−1 青葉ハイツ305", "高橋 誠", "022-456-7890"),
    ("〒812-0011", "福岡県福岡市博多区博多駅前2−20−1", "田中 由美", "092-567-8901"),
]
SHIPPING = [("ゆうパック", 1200), ("宅急便コンパクト", 800), ("レターパックプラス", 600),
            ("クリックポスト", 198), ("ゆうパケット", 250)]
BANKS = ["○○銀行 渋谷支店 普通 1234567", "△△信用金庫 本店 普通 7654321", "ゆうちょ銀行 〇一八支店 普通 2345678"]


def digits(price):
    return int(price.replace(",", ""))


def conversation(won, rnd):
    """The deal's messages in posting order: (sent by the buyer, subject, body)."""
    price = digits(won["price"])
    method, fee = rnd.choice(SHIPPING)
    total = price + fee
    post, address, name, tel = rnd.choice(ADDRESSES)
    bank = rnd.choice(BANKS)
    tracking = "%04d-%04d-%04d" % (rnd.randrange(10000), rnd.randrange(10000), rnd.randrange(10000))
    return [
        (False, SUBJECT_ADDRESS,
         "この度はご落札いただき、誠にありがとうございます。\n"
         "落札金額：%s円\n送料：%d円（%s）\n合計：%s円\n"
         "お届け先のご住所・お名前・お電話番号をお知らせください。" % (won["price"], fee, method, f"{total:,}")),
        (True, SUBJECT_ADDRESS,
         "ご連絡ありがとうございます。\n送付先は下記の通りです。\n%s\n%s\n%s\n電話 %s\n"
         "よろしくお願いいたします。" % (post, address, name, tel)),
        (False, SUBJECT_ADDRESS,
         "ご住所確認いたしました。\nお振込先：%s\nお支払いは3日以内にお願いいたします。" % bank),
        (True, SUBJECT_PAID,
         "本日、%s円をお振込いたしました。\nご確認のほどよろしくお願いいたします。" % f"{total:,}"),
        (False, SUBJECT_ADDRESS,
         "ご入金を確認いたしました。\n明日発送の予定です。発送後に追跡番号をお知らせいたします。"),
        (False, SUBJECT_ADDRESS,
         "本日%sにて発送いたしました。\n追跡番号：%s\nお届けまで今しばらくお待ちください。" % (method, tracking)),
        (True, SUBJECT_RECEIVED,
         "本日商品を受け取りました。\n丁寧な梱包ありがとうございました。\n評価させていただきます。"),
        (False, SUBJECT_OTHER,
         "無事到着したとのことで安心いたしました。\nまたの機会がございましたら、よろしくお願いいたします。"),
    ]


def won_list(account, words, sellers):
    """The account's won auctions, newest first."""
    prefix, number = re.match(r"([a-z]+)(\d+)$", account["firstAid"]).groups()
    month, day, hour, minute = (int(x) for x in re.findall(r"\d+", account["lastEnd"]))
    # Any year will do: the list shows month, day and time.
    end = datetime.datetime(2001, month, day, hour, minute)
    leaving = set(account.get("leaveAfterFirstListing", []))
    won = []
    for k in range(account["won"]):
        aid = "%s%0*d" % (prefix, len(number), int(number) - k)
        rnd = random.Random("won " + aid)
        title = " ".join([rnd.choice(words["conditions"]), rnd.choice(words["brands"]), rnd.choice(words["things"])])
        if rnd.random() < 0.3:
            title += " " + rnd.choice(words["lots"])
        price = rnd.randint(10, 100) * 100 if rnd.random() < 0.5 else rnd.randint(1000, 50000)
        entry = {"aid": aid, "title": title, "price": f"{price:,}",
                 "endTime": "%d月%d日 %d時%d分" % (end.month, end.day, end.hour, end.minute),
                 "seller": rnd.choice(sellers)}
        if aid in leaving:
            entry["listedTimes"] = 1
        won.append(entry)
        end -= datetime.timedelta(minutes=rnd.randint(4 * 60, 22 * 60))
    return won


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-demo-fixture.py INPUT OUTPUT")
    with open(sys.argv[1], encoding="utf-8") as f:
        given = json.load(f)
    fixture = {"encoding": given["encoding"], "accounts": []}
    for account in given["accounts"]:
        fixture["accounts"].append({"id": account["id"], "password": account["password"],
                                    "displayName": account["displayName"],
                                    "won": won_list(account, given["titles"], given["sellers"])})
    for account in fixture["accounts"]:
        for won in account["won"]:
            rnd = random.Random(won["aid"])
            if rnd.random() < 0.85:
                count = rnd.randint(1, 8)
                won["navi"] = [
                    {"sent": sent, "subject": subject, "body": body} if sent else {"subject": subject, "body": body}
                    for sent, subject, body in conversation(won, rnd)[:count]
                ]
            if rnd.random() < 0.08:
                quantity = rnd.randint(2, 4)
                each = digits(won["price"])
                winners = [{"id": won["seller"], "quantity": str(quantity), "price": f"{each * quantity:,}"}]
                if rnd.random() < 0.5:
                    winners.insert(0, {"id": "other_bidder%02d" % rnd.randrange(100), "quantity": "1",
                                       "price": won["price"], "contact": "mail"})
                won["winners"] = winners
    # Immediate purchases of the first account that are not in its won list
    # (for "即決落札データダウンロード(&P)").
    buyer = fixture["accounts"][0]["id"]
    fixture["auctions"] = [dict(purchase, buyer=buyer) for purchase in given["purchases"]]
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(fixture, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
